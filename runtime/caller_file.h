// Files the user names (host lists, view files, flash files, job files,
// the files of a discovery run): opened with the rights of the user who
// started the program, whatever rights the program holds by then, never
// through a final link, never waiting on a FIFO or device, and taken only
// when they are regular files; reads are bounded.
#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "runtime/system_files.h"
#include "runtime/unique_fd.h"

// Notes the starting user's ids and groups: at the program's first line,
// before anything may change them. Later calls keep the first note; for a
// program that never calls it, the user is its real user and the groups it
// has at the time of each open.
void NoteCaller();

// True while the process opens files with just the starting user's rights
// (its effective ids and groups are the user's).
bool HoldsCallerRights();

// Opens path with flags (O_RDONLY, or O_WRONLY with O_CREAT, O_EXCL,
// O_APPEND) and the mode of a new file as the starting user would: where
// the program holds other rights, a child that holds only the user's
// (real and file-system ids, groups) opens it and hands the descriptor
// back, and a signal the user sends that child ends the wait. fd is valid
// only with SYSTEM_FILE_OK; SYSTEM_FILE_MISSING: nothing of that name;
// SYSTEM_FILE_REFUSED (LastPathRefusal says why): a link, or no regular
// file; SYSTEM_FILE_FAILED: errno (EACCES where the user may not).
SystemFile OpenCallerFile(const std::string& path, int flags, mode_t mode, UniqueFd& fd,
                          struct stat* st = nullptr);
// Reads the file whole, at most limit bytes (more is refused as TooLarge).
SystemFile ReadCallerFile(const std::string& path, size_t limit, std::string& out);
