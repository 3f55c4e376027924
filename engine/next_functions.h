// The next-function table: the names that the definition databases give as
// a page's "next" and end in "()", each with the function that runs it; and
// the next-functions that start an operation or build list pages.
#pragma once

using NextFunction = void (*)();

constexpr int NEXT_FUNCTION_SLOTS = 50;

// Fills the table's 44 rows (after the validators are set up).
void initNextFunctions();
// The function of the first slot whose name equals name (null-safe); null
// for an unknown name, "" and a null name.
NextFunction findNextFunction(const char* name);
// Runs the next-function of that name; an unknown name runs nothing.
void runNextFunction(const char* name);

// ---- operation starters and page builders ------------------------------------
void mkvirdev();
void chvirdev();
void lsvirdev();
void rmvirdev();
void mkvntprt();
void chvirprt();
void lsvirprt();
void rmvntprt();
void mkbootp();
void chvntprt();
void lsvntprt();
void mkvntprt_add();
void updvntprts_start();
void get_transports();
void get_printer();
void get_print_list();
void get_queue_list();
void get_device_list();

// ---- programs, print-server types, printers and print servers ------------------
void process_ip();
void run_old_prog();
void updvntprt();
void restart();
void run_new_prog();
void updvntprt_multi();
void make_printer_list();
void make_adapter_list();
void printer_area_0();
void adapter_area_0();
void build_information_araea();
void set_menu();
void add_printer();
void reset_current_adapter();
void remove_errors();
void add_network_printer();
void remove_or_refresh();
