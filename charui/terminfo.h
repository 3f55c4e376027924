// The terminal description through ncurses' terminfo level: loading it for
// standard output (again after a window change, the previous description
// freed), its size, the table of the capabilities the front end uses, and
// writing a capability.
#pragma once

// The string capabilities the front end uses. The table in terminfo.cpp
// pairs each with its terminfo name and the capability that stands in for
// it on a terminal that lacks it.
enum class Capability : int {
    None = -1,
    Clear,
    Home,
    Bell,
    Flash,
    Backspace,
    CursorLeft,
    Reverse,
    Bold,
    Underline,
    UnderlineOff,
    Blink,
    AttributesOff,
    Dim,
    NormalCursor,
    Count
};

// Loads the description of TERM for standard output and reads the table's
// capabilities from it; false when none is found. columns and lines get its
// size (-1 when unknown).
bool loadTerminalDescription(int* columns, int* lines);
// Frees the loaded description and empties the table (nothing when none is
// loaded).
void unloadTerminalDescription();
// The terminal's string of the capability, or that of its stand-in when it
// has none; null when neither (or nothing is loaded).
const char* terminalCapability(Capability code);
// The terminal's own string of the capability, never a stand-in; null when
// it has none.
const char* ownCapability(Capability code);
// Writes a capability string (with its padding) to standard output.
void putCapability(const char* capability);
