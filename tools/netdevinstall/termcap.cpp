// Termcap-level access to the terminal database (tgetent, tgetnum,
// tgetflag, tgetstr, tputs) for the installer's terminal module.
#include "tools/netdevinstall/termcap.h"

#include <cstdio>

#include <curses.h>
#include <term.h>

namespace {
int putOne(int c)
{
    return std::putchar(c);
}
}  // namespace

bool termcapLoad(const char* type)
{
    return tgetent(nullptr, type) == 1;
}

int termcapNumber(const char* id)
{
    return tgetnum(id);
}

bool termcapFlag(const char* id)
{
    return tgetflag(id) > 0;
}

std::string termcapString(const char* id)
{
    // Without an area ncurses answers with its own copy of the string.
    const char* s = tgetstr(id, nullptr);
    return s != nullptr && s != reinterpret_cast<const char*>(-1) ? std::string(s) : std::string();
}

void termcapPut(const std::string& capability, int affected)
{
    if (!capability.empty())
        tputs(capability.c_str(), affected, putOne);
}
