// The one file of the suite that includes <term.h>: its macros (lines,
// columns, tab, ...) stay here. Loading and freeing the description,
// capabilities and their output.
#include "charui/terminfo.h"

#include <curses.h>
#include <term.h>

bool loadTerminalDescription(int* cols, int* rows)
{
    *cols = *rows = -1;
    // A reload after a window change frees the description it replaces.
    unloadTerminalDescription();
    int err = 0;
    if (setupterm(nullptr, 1, &err) != OK)
        return false;
    *cols = tigetnum("cols");
    *rows = tigetnum("lines");
    return true;
}

void unloadTerminalDescription()
{
    if (cur_term != nullptr)
        del_curterm(cur_term);  // clears cur_term too
}

const char* terminalCapability(const char* name)
{
    if (cur_term == nullptr)
        return nullptr;
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1) || value[0] == '\0')
        return nullptr;
    return value;
}

void putCapability(const char* capability)
{
    if (capability != nullptr && cur_term != nullptr)
        putp(capability);
}
