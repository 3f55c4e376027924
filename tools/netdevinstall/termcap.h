// The terminal's termcap entry, read through ncurses at its termcap level.
// The only file that includes <term.h> (its macros lines and columns clash
// with ordinary names) is termcap.cpp.
#pragma once

#include <string>

// Loads the entry of the terminal type; false when there is none.
bool termcapLoad(const char* type);
// A numeric capability, or -1 when absent.
int termcapNumber(const char* id);
// A boolean capability.
bool termcapFlag(const char* id);
// A string capability, or "" when absent.
std::string termcapString(const char* id);
// Writes a capability string to standard output, with its padding for
// `affected` affected lines.
void termcapPut(const std::string& capability, int affected);
