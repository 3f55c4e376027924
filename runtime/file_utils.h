// Small utilities of the main program: base names, reading a file into
// lines, host names to dotted addresses, the decimal separator, integer
// powers and the path of server.list.
#pragma once

#include "runtime/string_vector.h"

// A new copy (malloc) of the part after the last "/".
char* BaseName(const char* path);
// Each line, newline included, in pieces of at most 1023 characters; 0, or
// -1 when the file cannot be opened or closed. *lines is new in both cases.
int ReadLines(const char* path, StringVector** lines);
// The text itself for a dotted IPv4 address, else the host's first address
// in a static buffer; null when the name does not resolve.
const char* host_to_dotted_address(const char* text);
const char* GetDecimalChar();
long IntPower(long base, int exponent);
const char* ServerListPath();
