// The one file of the suite that includes <term.h>: its macros (lines,
// columns, tab, ...) stay here. Loading and freeing the description, the
// capability table, and the output of capabilities.
#include "charui/terminfo.h"

#include <curses.h>
#include <term.h>

namespace {

struct CapabilityEntry {
    Capability code;
    const char* name;     // terminfo name
    Capability standIn;   // used where the terminal lacks this one
};

// One row per capability, in the order of the enumeration (tmux's terminal
// capability table has this shape).
constexpr CapabilityEntry capabilityTable[] = {
    {Capability::Clear, "clear", Capability::None},
    {Capability::Home, "home", Capability::Clear},
    {Capability::Bell, "bel", Capability::Flash},
    {Capability::Flash, "flash", Capability::None},
    {Capability::Backspace, "kbs", Capability::None},
    {Capability::CursorLeft, "cub1", Capability::Backspace},
    {Capability::Reverse, "rev", Capability::Bold},
    {Capability::Bold, "bold", Capability::None},
    {Capability::Underline, "smul", Capability::None},
    {Capability::UnderlineOff, "rmul", Capability::None},
    {Capability::Blink, "blink", Capability::None},
    {Capability::AttributesOff, "sgr0", Capability::None},
    {Capability::Dim, "dim", Capability::None},
    {Capability::NormalCursor, "cnorm", Capability::None},
};
constexpr int capabilityCount = int(Capability::Count);

constexpr bool tableInOrder()
{
    for (int i = 0; i < capabilityCount; ++i)
        if (int(capabilityTable[i].code) != i)
            return false;
    return true;
}
static_assert(sizeof capabilityTable / sizeof capabilityTable[0] == capabilityCount,
              "a row for every capability");
static_assert(tableInOrder(), "rows in the order of the enumeration");

// The strings of the loaded description (null: the terminal has none),
// read once per load.
const char* loaded[capabilityCount] = {};

void readCapabilities()
{
    for (const CapabilityEntry& entry : capabilityTable) {
        char* value = tigetstr(entry.name);
        bool none = value == nullptr || value == reinterpret_cast<char*>(-1) || value[0] == '\0';
        loaded[int(entry.code)] = none ? nullptr : value;
    }
}

void forgetCapabilities()
{
    for (const char*& value : loaded)
        value = nullptr;
}

bool valid(Capability code)
{
    return int(code) >= 0 && int(code) < capabilityCount;
}

}  // namespace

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
    readCapabilities();
    return true;
}

void unloadTerminalDescription()
{
    forgetCapabilities();
    if (cur_term != nullptr)
        del_curterm(cur_term);  // clears cur_term too
}

const char* ownCapability(Capability code)
{
    return valid(code) ? loaded[int(code)] : nullptr;
}

const char* terminalCapability(Capability code)
{
    const char* value = ownCapability(code);
    if (value == nullptr && valid(code))
        value = ownCapability(capabilityTable[int(code)].standIn);
    return value;
}

void putCapability(const char* capability)
{
    if (capability != nullptr && cur_term != nullptr)
        putp(capability);
}
