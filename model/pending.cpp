// The printer lists and server callbacks of the data model that are not built
// yet: loading and sorting printers say so and fail. The screen refresh has
// nothing to redraw yet and returns quietly. The real code replaces these
// definitions here.
#include "model/pending.h"

#include <cstdio>

#include "model/nodes.h"
#include "runtime/program_exit.h"
#include "runtime/program_mode.h"

int loadPrinterList()
{
    std::fprintf(stderr, "%s: loading the printer list is not available yet.\n", ProgramName());
    return -1;
}

void getPrinterEntries()
{
    NotBuiltYet("loading the printer entries");
}

void sortAllPrintersByLabel()
{
    NotBuiltYet("sorting the printer list");
}

int refreshPrinterScreen(int)
{
    return 0;
}
