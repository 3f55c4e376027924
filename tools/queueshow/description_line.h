// The description line of a printer's text file: its first line holding
// "DESCRIPTION", found by reading the file (no command runs).
#pragma once

#include <string>

// 0 with the line (at most 511 characters, without its line feed), empty
// when no line holds the word; -1 when the file cannot be opened or read.
int findDescriptionLine(const char* path, std::string& line);
