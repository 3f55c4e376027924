// The hosts file (/etc/hosts) read once into the name of each IPv4
// address, as the system's resolver answers a reverse lookup from it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace host_names {

// Address (network order) -> the first name of the first line that holds
// the address.
using HostsNames = std::unordered_map<uint32_t, std::string>;

// Reads the hosts file at path; false when it cannot be opened (no names)
// or read to its end.
bool readHostsFile(const std::string& path, HostsNames* names);
// The names of the lines of a hosts file's text.
void parseHostsText(const std::string& text, HostsNames* names);

}  // namespace host_names
