// ShowMessage of the command-line programs (lanscout, netsend, netpty,
// serialsend, parallelsend, queueshow): the formatted text goes to standard
// error unchanged; kind, tag and extra are ignored.
#include <cstdio>

#include "runtime/nls.h"

void ShowMessage(const char* text, int kind, const char* tag, const char* extra)
{
    if (text != nullptr)
        std::fputs(text, stderr);
}
