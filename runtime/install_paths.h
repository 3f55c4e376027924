// Version texts of the suite and the paths of installed files: the empty
// install-root prefix, the product directory /usr/corvane, a subdirectory
// and a file name.
#pragma once

#include <string>

const char* InstallRootPrefix();
// "%s%s%s/%s" of the install-root prefix, "/usr/corvane", subdir and name.
std::string InstalledPath(const char* subdir, const char* name);

const char* ClientVersion();
const char* InternalVersion();
