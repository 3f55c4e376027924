// The terminal description through ncurses' terminfo level: loading it for
// standard output (again after a window change, the previous description
// freed), its size and its capabilities, and writing a capability.
#pragma once

// Loads the description of TERM for standard output; false when none is
// found. columns and lines get its size (-1 when unknown).
bool loadTerminalDescription(int* columns, int* lines);
// Frees the loaded description (nothing when none is loaded).
void unloadTerminalDescription();
// The string capability of that terminfo name, or null when the loaded
// description has none (or nothing is loaded).
const char* terminalCapability(const char* name);
// Writes a capability string (with its padding) to standard output.
void putCapability(const char* capability);
