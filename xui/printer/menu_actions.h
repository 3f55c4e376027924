// Actions the dispatcher hands to the parts that own them: starting the
// product's programs and the web browser, the printer-selection dialogs,
// the actions on one printer, the Find Printer window, About and help.
#pragma once

#include <X11/Intrinsic.h>

// Ids 10, 11, 19, 20, 48, 50, 52, 55, 56, 67: start that program.
void start_menu_program(int id);
// Ids 12, 14, 16, 18, 24, 26, 28, 30, 31, 33, 35, 37, 39, 59: open the
// printer-selection dialog of that id, or raise the open one.
void open_printer_selection(Widget widget, int id);
// Ids 13, 21, 22, 23, 25, 27, 29, 32, 34, 36, 38, 49, 51: act on the
// current printer.
void act_on_current_printer(int id);
// Id 53.
void open_find_printer(Widget widget);
// Id 54: choose a printer and open its web page.
void open_printer_web_page();
// Ids 61 to 66: fixed page 1 to 6 of the maker's web site.
void open_web_site(int page);
// Id 57: help for the current topic in the default help file.
void show_current_help();
// Id 40: the About dialog over parent, modeless.
void show_about_dialog(Widget parent);
