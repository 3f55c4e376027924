// What the main program calls of the list and change commands and of the
// printer lists that is not built yet: each says so and fails. The
// definitions are weak so that the real ones replace them one by one.
#include "engine/pending.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/nodes.h"
#include "runtime/nls.h"
#include "runtime/privilege.h"
#include "runtime/program_exit.h"
#include "runtime/program_mode.h"

#define SEAM __attribute__((weak))

SEAM void NotBuiltYet(const char* what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s is not available yet.\n", ProgramName(), what);
    ProgramExit(-1);
}

SEAM int listPrintServers()
{
    std::fprintf(stderr, "%s: listing print servers is not available yet.\n", ProgramName());
    return -1;
}

SEAM int changePrintServers()
{
    std::fprintf(stderr, "%s: changing print servers is not available yet.\n", ProgramName());
    return -1;
}

SEAM int loadPrinterList()
{
    std::fprintf(stderr, "%s: loading the printer list is not available yet.\n", ProgramName());
    return -1;
}

SEAM void getPrinterEntries()
{
    NotBuiltYet("loading the printer entries");
}

SEAM void sortAllPrintersByLabel()
{
    NotBuiltYet("sorting the printer list");
}
