// What the system's configuration says of reverse host-name lookups: the
// hosts line of /etc/nsswitch.conf decides between the asynchronous
// resolver and threads over the system's blocking lookup; the resolver's
// time-out, attempts, servers and rotation (as glibc reads resolv.conf and
// RES_OPTIONS);
// which names found are fit to show.
#include <netdb.h>
#include <resolv.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "model/host_names_table.h"
#include "runtime/system_files.h"

namespace host_names {

namespace {

constexpr const char* kNsswitch = "/etc/nsswitch.conf";
// The bounds of the resolver's time-out and attempts (glibc's
// RES_MAXRETRANS and RES_MAXRETRY).
constexpr std::chrono::seconds kLeastTimeout{1};
constexpr std::chrono::seconds kMostTimeout{30};
constexpr int kMostAttempts = 5;
// Lines of nsswitch.conf read at most (a few dozen is usual).
constexpr int kMostLines = 4096;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// The text after "hosts:" of the one hosts line of nsswitch.conf; false
// when the file is missing or holds no or several hosts lines.
bool hostsLine(std::string* line)
{
    std::unique_ptr<FILE, FileCloser> f(OpenSystemStream(kNsswitch, kSystemFileLimit));
    if (!f)
        return false;
    int found = 0;
    char buffer[1024];
    for (int n = 0; n < kMostLines && std::fgets(buffer, sizeof buffer, f.get()); ++n) {
        char* text = buffer;
        text[std::strcspn(text, "#\n")] = '\0';
        text += std::strspn(text, " \t");
        if (std::strncmp(text, "hosts:", 6) == 0 && found++ == 0)
            *line = text + 6;
    }
    return found == 1;
}

}  // namespace

std::string asyncOrder(const std::string& hostsLine)
{
    std::istringstream words(hostsLine);
    std::string word, order;
    while (words >> word) {
        const char* source = word == "files" ? "f" : word == "dns" ? "b" : nullptr;
        if (source == nullptr || order.find(source) != std::string::npos)
            return "";
        order += source;
    }
    return order;
}

Source systemSource()
{
    Source s;
    s.lookup = systemLookup;
    // c-ares would read the hosts file this names, which the system's
    // resolver does not know of.
    if (std::getenv("CARES_HOSTS"))
        return s;
    std::string line;
    if (hostsLine(&line))
        s.order = asyncOrder(line);
    return s;
}

ResolverOptions resolverOptions()
{
    ResolverOptions o;
    struct __res_state state {};
    if (res_ninit(&state) == 0) {
        o.timeout = std::chrono::seconds(state.retrans);
        o.attempts = state.retry;
        o.servers = size_t(std::max(state.nscount, 1));
        o.rotate = (state.options & RES_ROTATE) != 0;
        res_nclose(&state);
    }
    o.timeout = std::clamp(o.timeout, kLeastTimeout, kMostTimeout);
    o.attempts = std::clamp(o.attempts, 1, kMostAttempts);
    return o;
}

int systemLookup(uint32_t address, char* name, size_t size)
{
    std::vector<char> buffer(1024);
    struct hostent entry;
    struct hostent* found = nullptr;
    int error = 0;
    while (gethostbyaddr_r(&address, sizeof address, AF_INET, &entry, buffer.data(),
                           buffer.size(), &found, &error) == ERANGE &&
           buffer.size() < 65536)
        buffer.resize(buffer.size() * 2);
    if (found == nullptr || found->h_name == nullptr)
        return -1;
    std::snprintf(name, size, "%s", found->h_name);
    return 0;
}

bool nameFit(const char* name, bool fromNameServer)
{
    if (name == nullptr || name[0] == '\0' || name[0] == '.')
        return false;
    if (!fromNameServer)
        return true;
    size_t length = std::strlen(name);
    if (name[length - 1] == '.')
        --length;
    if (length > 253 || name[0] == '-')
        return false;
    size_t label = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        if (c == '.') {
            if (label == 0)
                return false;
            label = 0;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '_') {
            if (++label > 63)
                return false;
        } else {
            return false;
        }
    }
    return label > 0;
}

}  // namespace host_names
