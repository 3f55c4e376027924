// What a network device leaves in /dev: the link netpty makes to the slave
// side of its pseudo-terminal, or the empty file that claims the name
// before it (netpty and this tool make one). Only such an entry is replaced.
#pragma once

#include <string>
#include <sys/stat.h>

// True for a slave name of a pseudo-terminal: "/dev/pts/N", or a BSD
// "/dev/ttyXY" (X one of p, q, r, s; Y a hexadecimal digit).
bool isPtySlaveName(const std::string& name);
// True when the entry at path (not followed) is a network device's link or
// its empty placeholder file.
bool isNetworkDeviceEntry(const std::string& path);

enum class Removal {
    Removed,   // the entry seen is gone
    Gone,      // nothing was there any more
    Changed,   // another entry is there now: kept (at path, or at *kept_as)
    Failed,    // the system refused (errno set)
};

// Takes away the entry at path only when it is still the one seen (same
// file and type, still a network device's leftover): looked at again, then
// renamed to a private name beside it, which never replaces anything, and
// looked at there once more, so nothing that took its place in between is
// lost: the entry seen is removed, any other goes back to its name (or,
// when its name was taken meanwhile, stays at *kept_as).
Removal removeSameEntry(const std::string& path, const struct stat& seen, std::string* kept_as);
