// Stand-in definitions of what the engine calls in modules that other parts
// of the suite provide (the printer-screen refresh, the validated host of the
// printer forms). They are weak: the real definitions replace them as those
// modules land.
#include "engine/neighbours.h"
#include "model/nodes.h"

#define STANDIN __attribute__((weak))

STANDIN int refreshPrinterScreen(int unused)
{
    return 0;
}

STANDIN void setValidatedHost(HostRecord* host)
{
    free_host_record(host);
}
