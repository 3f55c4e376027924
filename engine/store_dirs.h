// The store's directories belong to the spooler's account, which also runs
// print filters over users' data: root reaches them only through
// descriptors, each step from the spool root opened without following a
// link and checked to be a directory owned as the commands made it, and
// reads, writes and removes relative to those descriptors.
#pragma once

#include <cstddef>
#include <string>

#include "runtime/outside_files.h"

// The account the store's directories are given to: "lp" when the marker
// /usr/corvane/etc/redhat7 is a regular file, else "daemon".
const char* spoolerAccount();
// Opens a store directory (the spool root or a directory below it, by its
// logical path). -1 with errno: ENOENT missing, ELOOP or ENOTDIR a link or
// no directory, EPERM owned by another user than root and the spooler's
// accounts (lp, daemon), EINVAL a path outside the store.
int openStoreDirectory(const std::string& logical);
// Opens the entry name of a store directory under the same rule.
int openStoreSubdirectory(int dirfd, const char* name);
// True when errno (after the two above) says the directory is there but not
// as the commands made it.
bool storeDirectoryRefused(int err);
// Reads a file of the store (logical path) as ReadCheckedFileAt does, its
// directory reached as above (one that is not as made refuses the file).
CheckedRead readStoreFile(const std::string& logical, size_t limit, std::string& out);
// "<dir>/<name>" split at the last "/".
void splitStorePath(const std::string& logical, std::string& dir, std::string& name);
