// Stand-in definitions of what the engine calls in modules that other parts
// of the suite provide (the device and queue actions and store, the spooler
// checks, the printer-screen refresh, the validated host, desc.file). They are
// weak: the real definitions replace them as those modules land.
#include <cstdio>

#include "engine/actions_decl.h"
#include "engine/neighbours.h"
#include "engine/pending.h"
#include "model/nodes.h"
#include "runtime/program_mode.h"

#define STANDIN __attribute__((weak))

namespace {
void notYet(const char* what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s is not available yet.\n", ProgramName(), what);
}
}  // namespace

STANDIN void install_device()
{
    NotBuiltYet("the next-function install_device()");
}

STANDIN void install_queue()
{
    NotBuiltYet("the next-function install_queue()");
}

STANDIN void popErrorNodeStack()
{
    NotBuiltYet("the next-function popErrorNodeStack()");
}

STANDIN void remove_que_dev_quest()
{
    NotBuiltYet("the next-function remove_que_dev_quest()");
}

STANDIN void remove_que_dev()
{
    NotBuiltYet("the next-function remove_que_dev()");
}

STANDIN void show_que_dev()
{
    NotBuiltYet("the next-function show_que_dev()");
}

STANDIN void change_dev_or_que()
{
    NotBuiltYet("the next-function change_dev_or_que()");
}

STANDIN void add_bootp_entry()
{
    NotBuiltYet("the next-function add_bootp_entry()");
}

STANDIN void lpc_status()
{
    NotBuiltYet("the next-function lpc_status()");
}

STANDIN bool virtualDeviceExists(const char* name)
{
    notYet("the virtual device store");
    return false;
}

STANDIN StringVector* listVirtualDevices()
{
    notYet("the virtual device store");
    return nullptr;
}

STANDIN StringVector* listVirtualQueues()
{
    notYet("the virtual queue store");
    return nullptr;
}

STANDIN StringVector* listPrinterDefinitions()
{
    notYet("the list of printer definitions");
    return nullptr;
}

STANDIN StringVector* listDirectoryOfType(const char* directory, int type)
{
    notYet("listing the product's directories");
    return nullptr;
}

STANDIN int refreshPrinterScreen(int unused)
{
    return 0;
}

STANDIN void setValidatedHost(HostRecord* host)
{
    free_host_record(host);
}

STANDIN void ReadDescFile() {}

STANDIN char* RemoveDescEntry(const char* file_name)
{
    return nullptr;
}
