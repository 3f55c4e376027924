// What a network device leaves in /dev: the link netpty makes to the slave
// side of its pseudo-terminal, or the empty file that claims the name
// before it (netpty and this tool make one). Only such an entry is replaced.
#pragma once

#include <string>

// True for a slave name of a pseudo-terminal: "/dev/pts/N", or a BSD
// "/dev/ttyXY" (X one of p, q, r, s; Y a hexadecimal digit).
bool isPtySlaveName(const std::string& name);
// True when the entry at path (not followed) is a network device's link or
// its empty placeholder file.
bool isNetworkDeviceEntry(const std::string& path);
