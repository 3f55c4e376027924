// Update mode: reads a printer database file and adds its printers to the
// Corvane server's printer list.
#include <cstdio>

#include "discovery/lanscout.h"

int run_update(const char* file, const char* server)
{
    std::fprintf(stderr, "lanscout: update mode is not available in this build\n");
    return -1;
}
