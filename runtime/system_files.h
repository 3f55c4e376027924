// Files root opens or writes outside the store (the printcap files,
// /etc/bootptab, the boot entries, /etc/rc.local, /etc/rc.corvane, the
// installed data files): one rule for all of them. A path is walked a
// folder at a time through descriptors, and every folder on the way (those
// that hold the links it follows too) must be root's, or the running
// user's, and writable by no one else; a folder others may write passes
// only with its sticky bit and only for an entry of root's (or the
// user's), which no one else can then move. A symbolic link is followed
// only from a folder that passed. Only a regular file is opened, without
// waiting on a FIFO or device, and it is read within a bound. Anything else
// is refused before anything is read or changed, and what was refused is
// kept for the message that names it and its owner.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "runtime/unique_fd.h"

// The bound of a system file's text (printcap files, bootptab, boot
// scripts and entries).
constexpr size_t kSystemFileLimit = 8u << 20;

// Why a path was refused.
enum class PathFault {
    None,
    Folder,      // a folder on the way is another user's or others can write it
    SharedEntry,  // an entry (file, link, folder) of a folder others can write is
                  // another user's
    Link,        // a link where none is followed, or more links than a path may take
    NotRegular,  // a FIFO, device, socket or folder where a file was asked for
    TooLarge,    // a file larger than the bound
};

// What was refused, for the message.
struct PathRefusal {
    PathFault fault = PathFault::None;
    std::string path;  // the path asked for
    std::string what;  // the folder, link or file refused, by the path that reached it
    uid_t owner = 0;
    mode_t mode = 0;
    long long size = 0;   // TooLarge: the file's size
    long long limit = 0;  // TooLarge: the bound
};

// How a look-up, open or read ended.
enum SystemFile : int {
    SYSTEM_FILE_OK = 0,
    SYSTEM_FILE_MISSING = 1,  // the file, or a folder on its way, is not there
    SYSTEM_FILE_REFUSED = 2,  // refused: LastPathRefusal() says why
    SYSTEM_FILE_FAILED = -1,  // a system call failed (errno)
};

// Where a path's file is: its folder, checked and held open, and its name
// in it (the file itself is not looked at).
struct SystemPlace {
    UniqueFd folder;
    std::string folderPath;  // the folder as the walk reached it
    std::string name;
    bool shared = false;  // others may write the folder (it has the sticky bit)
    std::string path() const;  // folderPath and name
};

// Walks path to its file's place. followLast: a link that is the file's own
// name is followed too (else it is left in place for the caller).
// SYSTEM_FILE_MISSING when a folder on the way is not there.
SystemFile FindSystemPlace(const std::string& path, bool followLast, SystemPlace& place);
// Opens the folder path names (O_RDONLY, links followed by the rule), which
// must pass as every folder on its way does.
SystemFile OpenSystemFolder(const std::string& path, UniqueFd& fd);
// Opens path's file for reading, links followed by the rule: a regular file
// of at most limit bytes. st, when given, receives what fstat said of it.
SystemFile OpenSystemFile(const std::string& path, size_t limit, UniqueFd& fd,
                          struct stat* st = nullptr);
// OpenSystemFile as a stdio stream for reading; null (errno, or
// LastPathRefusal after a refusal: errno EPERM) when it cannot be had.
FILE* OpenSystemStream(const std::string& path, size_t limit);
// Reads path's file whole (out cleared unless it was read): one that grows
// past limit while it is read is refused.
SystemFile ReadSystemFile(const std::string& path, size_t limit, std::string& out);
// The rule for a file opened as fd in the folder of place (the path in a
// refusal): a regular file of at most limit bytes, and one of root's or the
// user's where others may write the folder. st receives what fstat said.
SystemFile CheckSystemFd(int fd, const SystemPlace& place, size_t limit, const std::string& path,
                         struct stat& st);
// Reads fd from where it stands to its end, at most limit bytes; more is
// refused (a TooLarge refusal naming what).
SystemFile ReadBoundedFd(int fd, size_t limit, const std::string& path, const std::string& what,
                         std::string& out);

// The last refusal of this thread, as errno is the last error: valid after
// a call answered SYSTEM_FILE_REFUSED (or REPLACE_REFUSED).
const PathRefusal& LastPathRefusal();
// Records a refusal of what (reached as path) as the last one, with what
// fstat or lstat said of it; answers SYSTEM_FILE_REFUSED.
SystemFile RefusePath(PathFault fault, const std::string& path, const std::string& what,
                      const struct stat& st);
// A user's name, or the number where the user has none.
std::string UserNameOf(uid_t uid);

// Shows the last refusal: the path, what on its way was refused, its owner
// and why; nothing was read or changed.
void ShowPathRefused(int kind, const char* tag);
