// Whole files and descriptors: writing everything, with interrupted calls
// retried, and reading a system file whole.
#pragma once

#include <string>

// Writes all of data to fd; false on a failure.
bool WriteAllToFd(int fd, const std::string& data);
// Reads the file at path into out by the rule for system files
// (runtime/system_files.h: a regular file within kSystemFileLimit, reached
// through folders only root or the user can write); false when it is
// refused or cannot be opened or read (LastPathRefusal tells a refusal).
bool ReadWholeFile(const std::string& path, std::string& out);
