// The names of the print-server types as the printer lists and the list
// command show them (the print-server type of a printer record).
#pragma once

#include <string>

// The catalog's name of the type ("Unknown print server" outside 1 to 20).
std::string printServerTypeName(unsigned type);
// The name the file list writes; empty for a type outside 1 to 20.
std::string fileListTypeName(unsigned type);
