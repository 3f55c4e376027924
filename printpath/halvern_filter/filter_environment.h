// The environment root's filter script gets: the variables the print
// spooler documents for its filters, with the spooler's values, and none
// that could steer root (loader, locale-path, shell and search-path ones).
#pragma once

#include <string>
#include <vector>

namespace printpath {

// From the caller's environment (given, null-ended): a fixed search path,
// HOME and LOGDIR as rootHome and SHELL as /bin/sh whatever the caller
// gave, then each spooler variable found there (its first value); a
// locale or time zone that names a file outside the system's is left out.
std::vector<std::string> FilterEnvironment(const char* const* given, const std::string& rootHome);

}  // namespace printpath
