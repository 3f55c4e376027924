// The system paths of the spooler code, which tests may move under a
// private root. Its files are rewritten through ReplaceFile
// (runtime/file_replace.h) and read with ReadWholeFile (runtime/whole_file.h).
#pragma once

#include <string>

// System paths: the spooler code builds every host path through this, so a
// test can put the whole tree under a private root ("" on a host); the
// suite's state directory (runtime/root_lock.h) moves under it too.
void setSpoolerRootForTest(const char* root);
std::string hostPath(const std::string& path);
