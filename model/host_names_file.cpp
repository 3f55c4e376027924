// Reading the hosts file for reverse lookups. One line per host:
//
//   field     text
//   address   dotted IPv4 address (a line with another address, IPv6 or
//             not an address, is passed over)
//   name      the host's official name: the name of the address
//   aliases   more names, passed over
//
// Fields are separated by blanks (space, tab, carriage return, vertical
// tab, form feed); '#' begins a comment that runs to the end of the line;
// a line ends at a NUL byte as well. A line without a name is passed over;
// of several lines with the same address, the first counts.
#include "model/host_names_file.h"

#include <arpa/inet.h>

#include <algorithm>

#include "runtime/whole_file.h"

namespace host_names {

namespace {

constexpr const char* kBlanks = " \t\r\v\f";

// The next field of a line from at: its text, or empty at the end.
std::string field(const std::string& line, size_t* at)
{
    const size_t begin = line.find_first_not_of(kBlanks, *at);
    if (begin == std::string::npos) {
        *at = line.size();
        return "";
    }
    size_t end = line.find_first_of(kBlanks, begin);
    if (end == std::string::npos)
        end = line.size();
    *at = end;
    return line.substr(begin, end - begin);
}

void parseLine(std::string line, HostsNames* names)
{
    line.erase(std::min(line.find_first_of(std::string("#\0", 2)), line.size()));
    size_t at = 0;
    const std::string address = field(line, &at);
    const std::string name = field(line, &at);
    in_addr a;
    if (name.empty() || inet_pton(AF_INET, address.c_str(), &a) != 1)
        return;
    names->emplace(a.s_addr, name);
}

}  // namespace

void parseHostsText(const std::string& text, HostsNames* names)
{
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        parseLine(text.substr(begin, end - begin), names);
        begin = end + 1;
    }
}

bool readHostsFile(const std::string& path, HostsNames* names)
{
    names->clear();
    std::string text;
    // What came before a read error still names its addresses.
    const bool read = ReadWholeFile(path, text);
    parseHostsText(text, names);
    return read;
}

}  // namespace host_names
