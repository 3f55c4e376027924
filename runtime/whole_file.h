// Whole files and descriptors: reading to the end and writing everything,
// with interrupted calls retried.
#pragma once

#include <string>

// Reads fd to its end into out; false on a read error.
bool ReadAllFromFd(int fd, std::string& out);
// Writes all of data to fd; false on a failure.
bool WriteAllToFd(int fd, const std::string& data);
// Reads the file at path into out; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& out);
