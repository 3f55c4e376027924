// AddBootptabEntry: checked fields, the duplicate test and the append in one
// locked rewrite of /etc/bootptab.
#include "runtime/bootptab.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sstream>

#include "runtime/file_replace.h"
#include "runtime/file_utils.h"
#include "runtime/install_paths.h"
#include "runtime/nls.h"
#include "runtime/settings.h"
#include "runtime/system_files.h"

namespace {

constexpr size_t kEntryRoom = 1024;
std::string tablePath = runtime_defaults::kBootptab;
std::string templatePath;  // empty: the installed template

// A character that a bootptab field must not hold: the field separator,
// comments, continuation lines, control characters.
bool bad_char(unsigned char c)
{
    return c == ':' || c == '#' || c == '|' || c == '\\' || c < 0x20 || c == 0x7f;
}

// Shows message 216 for the first bad character of value; true when clean.
bool field_ok(const char* value, const char* tag, bool is_name)
{
    const char* v = value ? value : "";
    for (const char* p = v; *p; p++) {
        bool bad = bad_char((unsigned char)*p) || (is_name && (*p == '/' || (p == v && *p == '.')));
        if (bad) {
            NLSShow(msg::GENBadChar, MESSAGE_INFO, "invalidChar", nullptr, ShownChar(*p),
                    OutsideText(v).terminal(), tag);
            return false;
        }
    }
    return true;
}

// Says why the table could not be written: the permission message where
// the system refused it, else the system's own reason (a full or read-only
// file system, ...).
void show_write_reason(int err)
{
    if (err == EACCES || err == EPERM)
        NLSShow(msg::QVBootpNoPermission, MESSAGE_INFO, "BootpNoPermission", nullptr,
                tablePath.c_str());
    else
        ShowWriteFailure(tablePath.c_str(), err, MESSAGE_INFO, "BootpNoWrite");
}

// The name an entry's first line begins with: up to its first ":", without
// the blanks around it (a line without ":" is a name alone).
std::string entryName(const std::string& line)
{
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos)
        return "";
    size_t end = line.find(':', start);
    std::string name = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\\'))
        name.pop_back();
    return name;
}

// Whether the text ends in a line whose backslash joins the next one to it
// (blanks and a carriage return may follow the backslash).
bool lastLineContinues(const std::string& text)
{
    size_t end = text.find_last_not_of(" \t\r");
    return end != std::string::npos && text[end] == '\\';
}

}  // namespace

void SetBootptabPathForTest(const char* path, const char* template_path)
{
    tablePath = path ? path : runtime_defaults::kBootptab;
    templatePath = template_path ? template_path : "";
}

bool BootptabTextHasHost(const std::string& text, const char* host)
{
    if (host == nullptr || *host == '\0')
        return false;
    std::istringstream in(text);
    std::string line;
    bool continued = false;  // the line before ended with a backslash
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        bool comment = !line.empty() && line[0] == '#';
        if (!comment && !continued && strcasecmp(entryName(line).c_str(), host) == 0)
            return true;
        continued = !comment && !line.empty() && line.back() == '\\';
    }
    return false;
}

bool BootptabHasHost(FILE* file, const char* host)
{
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) {
        text.append(buf, n);
        // A table larger than any system file is not read on: it counts
        // as holding the host, so that nothing is added to it.
        if (text.size() > kSystemFileLimit)
            return true;
    }
    return BootptabTextHasHost(text, host);
}

char* FormatBootptabEntry(const char* host, const char* nettype, const char* hwaddr,
                          const char* address, const char* gateway, const char* subnet)
{
    auto s = [](const char* t) { return t ? t : ""; };
    std::string entry = std::string("\n") + s(host) + ":ht=" + s(nettype) + ":ha=" + s(hwaddr) +
                        ":ip=" + s(address) + ":sm=" + s(subnet) + ":gw=" + s(gateway) + ":\n";
    if (entry.size() >= kEntryRoom) {
        // Name the longest field: it is the one to shorten.
        const char* fields[] = {host, nettype, hwaddr, gateway, subnet};
        const char* tags[] = {"network_host", "bootp_nettype", "bootp_hwaddr", "bootp_gateway",
                              "bootp_subnet"};
        int longest = 0;
        for (int i = 1; i < 5; i++)
            if (std::strlen(s(fields[i])) > std::strlen(s(fields[longest])))
                longest = i;
        NLSShow(msg::GENStringTooLong, MESSAGE_INFO, "stringTooLong", nullptr, s(fields[longest]),
                tags[longest]);
        return nullptr;
    }
    char* text = strdup(entry.c_str());
    if (text == nullptr)
        NLSShow(msg::GENMallocError, MESSAGE_INFO, "mallocError", nullptr);
    return text;
}

bool AddBootptabEntry(const char* host, const char* nettype, const char* hwaddr,
                      const char* gateway, const char* subnet)
{
    if (!field_ok(host, "network_host", true) || !field_ok(nettype, "bootp_nettype", false) ||
        !field_ok(hwaddr, "bootp_hwaddr", false) || !field_ok(gateway, "bootp_gateway", false) ||
        !field_ok(subnet, "bootp_subnet", false))
        return true;
    const char* dotted = host && *host ? host_to_dotted_address(host) : nullptr;
    if (dotted == nullptr || *dotted == '\0') {
        NLSShow(msg::GENInvalidHostname, MESSAGE_INFO, "invalidHostname", nullptr, host ? host : "");
        return true;
    }
    std::string address = dotted;
    char* entry = FormatBootptabEntry(host, nettype, hwaddr, address.c_str(), gateway, subnet);
    if (entry == nullptr)
        return true;
    std::string add = entry;
    std::free(entry);

    enum { NONE, NO_TEMPLATE, TEMPLATE_REFUSED, DUPLICATE } refused = NONE;
    bool opened = false;
    // A table kept as a link into root's folders is followed, as the
    // printcap is; the link stays.
    ReplaceOptions options;
    options.followLink = true;
    ReplaceResult r = ReplaceFile(
        tablePath,
        [&](const std::string& old, bool existed, std::string& out) {
            opened = true;
            out = old;
            std::string source = templatePath.empty()
                                     ? InstalledPath("/etc", runtime_defaults::kBootptabTemplate)
                                     : templatePath;
            // An empty table may be one that a killed run created: it
            // takes the template as a missing one does, when there is one.
            if (!existed || old.empty()) {
                std::string from;
                SystemFile read = ReadSystemFile(source, kSystemFileLimit, from);
                if (read == SYSTEM_FILE_OK) {
                    out = from;
                } else if (read == SYSTEM_FILE_REFUSED) {
                    refused = TEMPLATE_REFUSED;
                    return false;
                } else if (!existed) {
                    refused = NO_TEMPLATE;
                    return false;
                }
            }
            if (BootptabTextHasHost(out, host)) {
                refused = DUPLICATE;
                return false;
            }
            // A last line that goes on (a backslash with no line end after
            // it) would take the entry in: it ends at a line of its own.
            if (lastLineContinues(out))
                out += '\n';
            out += add;
            return true;
        },
        options);
    int err = errno;
    if (refused == DUPLICATE) {
        NLSShow(msg::QVDupBootpEntry, MESSAGE_INFO, "duplicateBootpEntry", nullptr, host);
        return true;
    }
    if (refused == NO_TEMPLATE || refused == TEMPLATE_REFUSED || r == REPLACE_REFUSED) {
        if (refused != NO_TEMPLATE)
            ShowPathRefused(MESSAGE_INFO, "cantOpenBootp");
        NLSShow(msg::QVOpenBootpError, MESSAGE_INFO, "cantOpenBootp", nullptr, tablePath.c_str());
        return true;
    }
    if (r == REPLACE_CHANGED) {
        NLSShow(msg::GENFileChangedMeanwhile, MESSAGE_INFO, "BootpNoWrite", nullptr,
                tablePath.c_str());
        return true;
    }
    if (r == REPLACE_NO_FILE && err == ENOLCK)
        return true;  // the lock's message alone
    if (r != REPLACE_DONE && !opened) {
        NLSShow(msg::QVOpenBootpError, MESSAGE_INFO, "cantOpenBootp", nullptr, tablePath.c_str());
        show_write_reason(err);
        return true;
    }
    if (r != REPLACE_DONE) {
        show_write_reason(err);
        return true;
    }
    return false;
}
