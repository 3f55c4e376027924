// The store's directories: the spool root, vir_devices and vir_queues are
// root's (0755); only each queue's own directory belongs to the spooler's
// account, which also runs print filters over users' data. Root reaches
// them only through descriptors, each step from the spool root opened
// without following a link and checked to be a directory owned as the
// commands make it, and reads, writes and removes relative to those
// descriptors. They are made here, and given back to root here where an
// earlier release gave them to the spooler's account.
#pragma once

#include <cstddef>
#include <string>

#include "runtime/outside_files.h"

// The account a queue's directory is given to: "lp" when the marker
// /usr/corvane/etc/redhat7 is a regular file, else "daemon".
const char* spoolerAccount();
// Opens a store directory (the spool root or a directory below it, by its
// logical path). -1 with errno: ENOENT missing, ELOOP or ENOTDIR a link or
// no directory, EPERM not owned as the commands make it, EINVAL a path
// outside the store. The spool root, vir_devices and vir_queues are taken
// as root's only (for a user other than root, who cannot give them back,
// also as the spooler's accounts', lp or daemon, as earlier releases made
// them); a directory below them as root's or a spooler account's.
int openStoreDirectory(const std::string& logical);
// Opens the entry name of vir_queues (a queue's directory) under the same
// rule.
int openStoreSubdirectory(int dirfd, const char* name);
// True when errno (after the two above) says the directory is there but not
// as the commands made it.
bool storeDirectoryRefused(int err);
// Makes one store directory, mode 0755, under the store lock: the spool
// root, vir_devices and vir_queues root's, a queue's directory the
// spooler's account's. A shared directory (one of the first three) made
// meanwhile by another command counts as made. 0, or -1 after a message.
int makeStoreDirectory(const char* path);
// Run by root under the store lock: gives the spool root, vir_devices and
// vir_queues back to root (0755) where they belong to a spooler account,
// as earlier releases made them, and says so for each; the spool root
// first, so that the account can no longer put anything in place of the
// other two.
void claimStoreDirectories();
// Reads a file of the store (logical path) as ReadCheckedFileAt does, its
// directory reached as above (one that is not as made refuses the file).
CheckedRead readStoreFile(const std::string& logical, size_t limit, std::string& out);
// "<dir>/<name>" split at the last "/".
void splitStorePath(const std::string& logical, std::string& dir, std::string& name);
