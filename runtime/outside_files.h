// Files that another account controls (the spooler's directories, a
// user's): listed and read relative to a directory descriptor, never
// through a final link, never waiting on a FIFO or device, and taken only
// when they are as this suite writes them.
#pragma once

#include <cstddef>
#include <sys/stat.h>
#include <string>
#include <vector>

// What ReadCheckedFileAt found.
enum CheckedRead : int {
    CHECKED_READ = 0,     // read whole
    CHECKED_MISSING = 1,  // nothing of that name
    CHECKED_REFUSED = 2,  // a link, FIFO, device or directory, another owner, more than one
                          // link, or more than the limit: not read
    CHECKED_FAILED = -1,  // could not be opened or read (errno)
};
// Reads name in dirfd (AT_FDCWD: a path) when it is a regular file with a
// single link, owned by root or by the running user, of at most limit
// bytes. out is cleared unless the file was read.
CheckedRead ReadCheckedFileAt(int dirfd, const char* name, size_t limit, std::string& out);
// The same for a file already open as fd: checked through fd and read from
// it. st, when given, receives what fstat said of it.
CheckedRead ReadCheckedFd(int fd, size_t limit, std::string& out, struct stat* st = nullptr);

// The names in the directory dirfd but "." and ".."; false (errno) when it
// cannot be read.
bool ListDirectoryAt(int dirfd, std::vector<std::string>& names);
