// Printer view files: small text files holding a named selection of
// printers, kept in the .corvane directory of the home directory of the
// user who started the program.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Most addresses one view file brings; further ones are not read.
constexpr size_t kViewFileMaxAddresses = 1024;

// Writes lines 1 to 4 (magic, version, server, empty nick name).
void write_view_header(FILE* stream, const char* server_host);
// 1 for a valid view file, else 0 (after message 243 or 2380). Fills the
// server host (when server is given) and, unless header_only, the address
// texts in file order.
int read_view_file(const char* name, std::vector<std::string>* addresses, std::string* server,
                   int header_only);
// A stream for writing on a new view file, or null (an existing file is
// never replaced).
FILE* create_view_file(const char* name);
// A stream for reading the view file (a name without "/" in .corvane of the
// home directory, else in the working directory), or null after message
// 243 naming the path tried last.
FILE* open_view_file(const char* name);
// The home directory of the starting user, "" when unknown.
std::string view_home_directory();
// Tests: a home directory in place of the password database's (null: none).
void set_view_home_directory(const char* directory);
