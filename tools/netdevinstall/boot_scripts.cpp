// /etc/rc.local's hook block and /etc/rc.corvane.
//
// rc.local gets, once, the block
//   # Start of network-printers - added by the Corvane utility
//   ...
//   if [ -f /etc/rc.corvane ] ; then
//     /etc/rc.corvane
//   fi
//   ...
//   # End of network-printers - added by the Corvane utility
//
// rc.corvane (mode 0744) starts with an echo line and a blank line, then one
// line per device:
//   /usr/corvane/bin/netpty -d DEVICE -n PRINTER -p PORT -wia HOST && echo "  PRINTER"
// The names are checked before they get here (letters, digits, ".", "_",
// "-"), so a line needs no quoting.
#include "tools/netdevinstall/boot_scripts.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include "runtime/system_files.h"

namespace {

const char HOOK_BLOCK[] =
    "\n# Start of network-printers - added by the Corvane utility\n"
    "# If /etc/rc.corvane exists then there are network printer devices\n"
    "# to configure.\n"
    "#\n\nif [ -f /etc/rc.corvane ] ; then\n  /etc/rc.corvane\nfi\n\n#\n"
    "# End of network-printers - added by the Corvane utility\n";

const char RC_CORVANE_HEADER[] = "echo \"Adding Vantrel Corvane Network Devices: \"\n\n";

bool isNameCharacter(char c)
{
    return std::isalnum((unsigned char)c) || c == '.' || c == '_' || c == '-';
}

}  // namespace

std::string netptyLine(const std::string& device, const std::string& printer, int port,
                       const std::string& host)
{
    return "/usr/corvane/bin/netpty -d " + device + " -n " + printer + " -p " +
           std::to_string(port) + " -wia " + host + " && echo \"  " + printer + "\"\n";
}

bool containsWord(const std::string& text, const std::string& word)
{
    if (word.empty())
        return false;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        size_t end = at + word.size();
        if ((at == 0 || !isNameCharacter(text[at - 1])) &&
            (end == text.size() || !isNameCharacter(text[end])))
            return true;
    }
    return false;
}

bool hasBootHook(const std::string& rcLocal)
{
    return rcLocal.find("rc.corvane") != std::string::npos;
}

bool endsBeforeHook(const std::string& rcLocal)
{
    size_t from = 0;
    while (from < rcLocal.size()) {
        size_t nl = rcLocal.find('\n', from);
        size_t length = nl == std::string::npos ? std::string::npos : nl - from;
        std::string line = rcLocal.substr(from, length);
        from = nl == std::string::npos ? rcLocal.size() : nl + 1;
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 4, "exit") != 0)
            continue;
        size_t after = start + 4;
        if (after == line.size() || line[after] == ' ' || line[after] == '\t' || line[after] == ';')
            return true;
    }
    return false;
}

int readScript(const char* path, std::string& text)
{
    switch (ReadSystemFile(path, kSystemFileLimit, text)) {
    case SYSTEM_FILE_OK:
        return 1;
    case SYSTEM_FILE_MISSING:
        return 0;
    case SYSTEM_FILE_REFUSED:
        return -2;
    case SYSTEM_FILE_FAILED:
        break;
    }
    return -1;
}

ReplaceResult appendBootHook()
{
    ReplaceOptions options;
    options.followLink = true;  // keep a link to the system's real script
    return ReplaceFile(
        RC_LOCAL,
        [](const std::string& old, bool, std::string& out) {
            out = old + HOOK_BLOCK;
            return true;
        },
        options);
}

ReplaceResult addDeviceLine(const std::string& device, const std::string& line)
{
    ReplaceOptions options;
    options.mode = 0744;
    return ReplaceFile(
        RC_CORVANE,
        [&](const std::string& old, bool existed, std::string& out) {
            if (containsWord(old, device))
                return false;
            out = existed ? old : RC_CORVANE_HEADER;
            if (!out.empty() && out.back() != '\n')
                out += '\n';
            out += line;
            return true;
        },
        options);
}
