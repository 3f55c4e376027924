// Next-functions of the table whose modules are not in the engine yet: the
// print-server type lookup, the programs started from the menus, and the
// printer and print-server pages. Each says so and ends the program; the
// definitions are weak so that the real ones replace them.
#include "engine/next_functions.h"
#include "engine/pending.h"

#define LATER __attribute__((weak))

LATER void process_ip()
{
    NotBuiltYet("the next-function process_ip()");
}

LATER void run_old_prog()
{
    NotBuiltYet("the next-function run_old_prog()");
}

LATER void updvntprt()
{
    NotBuiltYet("the next-function updvntprt()");
}

LATER void restart()
{
    NotBuiltYet("the next-function restart()");
}

LATER void run_new_prog()
{
    NotBuiltYet("the next-function run_new_prog()");
}

LATER void updvntprt_multi()
{
    NotBuiltYet("the next-function updvntprt_multi()");
}

LATER void make_printer_list()
{
    NotBuiltYet("the next-function make_printer_list()");
}

LATER void make_adapter_list()
{
    NotBuiltYet("the next-function make_adapter_list()");
}

LATER void printer_area_0()
{
    NotBuiltYet("the next-function printer_area_0()");
}

LATER void adapter_area_0()
{
    NotBuiltYet("the next-function adapter_area_0()");
}

LATER void build_information_araea()
{
    NotBuiltYet("the next-function build_information_araea()");
}

LATER void set_menu()
{
    NotBuiltYet("the next-function set_menu()");
}

LATER void add_printer()
{
    NotBuiltYet("the next-function add_printer()");
}

LATER void reset_current_adapter()
{
    NotBuiltYet("the next-function reset_current_adapter()");
}

LATER void remove_errors()
{
    NotBuiltYet("the next-function remove_errors()");
}

LATER void add_network_printer()
{
    NotBuiltYet("the next-function add_network_printer()");
}

LATER void remove_or_refresh()
{
    NotBuiltYet("the next-function remove_or_refresh()");
}
