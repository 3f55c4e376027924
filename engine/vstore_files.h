// Files of the print-system code: reading a whole file, and the system
// paths of the spooler code, which tests may move under a private root.
// Printcap and definition files are rewritten through ReplaceFile
// (runtime/file_replace.h).
#pragma once

#include <string>

// Reads a whole file; false when it cannot be read.
bool readWholeFile(const std::string& path, std::string& content);

// System paths: the spooler code builds every host path through this, so a
// test can put the whole tree under a private root ("" on a host).
void setSpoolerRootForTest(const char* root);
std::string hostPath(const std::string& path);
