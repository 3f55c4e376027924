// What the engine does not hold yet: the list and change commands and the
// next-functions of the print-server type lookup, the programs started from
// the menus and the printer and print-server pages. Each says so and fails;
// the real code replaces these definitions here, one by one.
#include "engine/pending.h"

#include <cstdio>

#include "runtime/program_mode.h"

// ---- list and change commands ----------------------------------------------------

int listPrintServers()
{
    std::fprintf(stderr, "%s: listing print servers is not available yet.\n", ProgramName());
    return -1;
}

int changePrintServers()
{
    std::fprintf(stderr, "%s: changing print servers is not available yet.\n", ProgramName());
    return -1;
}

// ---- next-functions ----------------------------------------------------------------

void run_old_prog() { NotBuiltYet("the next-function run_old_prog()"); }
void updvntprt() { NotBuiltYet("the next-function updvntprt()"); }
void restart() { NotBuiltYet("the next-function restart()"); }
void run_new_prog() { NotBuiltYet("the next-function run_new_prog()"); }
void updvntprt_multi() { NotBuiltYet("the next-function updvntprt_multi()"); }
void make_printer_list() { NotBuiltYet("the next-function make_printer_list()"); }
void make_adapter_list() { NotBuiltYet("the next-function make_adapter_list()"); }
void printer_area_0() { NotBuiltYet("the next-function printer_area_0()"); }
void adapter_area_0() { NotBuiltYet("the next-function adapter_area_0()"); }
void build_information_araea() { NotBuiltYet("the next-function build_information_araea()"); }
void set_menu() { NotBuiltYet("the next-function set_menu()"); }
void reset_current_adapter() { NotBuiltYet("the next-function reset_current_adapter()"); }
void remove_errors() { NotBuiltYet("the next-function remove_errors()"); }
void add_network_printer() { NotBuiltYet("the next-function add_network_printer()"); }
void remove_or_refresh() { NotBuiltYet("the next-function remove_or_refresh()"); }
