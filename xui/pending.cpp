// The X front end beyond its command gate is not built yet: starting the
// toolkit, the main window, the pages and the printer windows say so and end
// the program. Weak, so that the front end's own files replace them.
#include "xui/pending.h"

#include "engine/pending.h"

#define SEAM __attribute__((weak))

SEAM int start_x_toolkit(int*, char**) { NotBuiltYet("the X front end"); }
SEAM void create_main_window(int, char**) { NotBuiltYet("the X main window"); }
SEAM void run_main_loop() { NotBuiltYet("the X main loop"); }
SEAM void cleanup_x_interface() {}
SEAM void drainEvents() {}
SEAM void show_splash() {}
SEAM void close_splash() {}
SEAM void pollServer(int, unsigned long) {}

SEAM void build_field_form_page(MenuNode*, int) { NotBuiltYet("the X form page"); }
SEAM void show_help_window(StringVector*) { NotBuiltYet("the X help window"); }
SEAM void build_menu_page(ListNode*, int) { NotBuiltYet("the X list page"); }
SEAM void build_string_page(StringNode*, int) { NotBuiltYet("the X text field page"); }
SEAM void build_number_page(NumberNode*, int) { NotBuiltYet("the X number field page"); }
SEAM void show_message_node(MessageNode*, int) { NotBuiltYet("the X message dialogs"); }
SEAM void build_list_page(TextRow*, int) { NotBuiltYet("the X text page"); }
SEAM void refreshPanel(PanelNode*) { NotBuiltYet("the X operator panel"); }
SEAM void refresh_printer_list(NodeList*) { NotBuiltYet("the X printer list"); }
SEAM int append_message_lines(NodePtr*) { NotBuiltYet("the X message window"); }

SEAM void show_accept_button() {}
SEAM void hide_accept_button() {}
SEAM void show_apply_button() {}
SEAM void hide_apply_button() {}
SEAM void show_done_button() {}
SEAM void hide_done_button() {}
SEAM void show_cancel_button() {}
SEAM void hide_cancel_button() {}
SEAM void show_arrow_buttons() {}
SEAM void hide_arrow_buttons() {}
SEAM void enable_accept() {}
SEAM void disable_accept() {}

SEAM void panelModelChanged(NodePtr*) { NotBuiltYet("the X printer windows"); }
SEAM void setPanelSensitive(NodePtr*, int) { NotBuiltYet("the X printer windows"); }
SEAM void setPrinterWindowSensitive(NodePtr*, int) { NotBuiltYet("the X printer windows"); }
SEAM void showPrinterWindowBusy(NodePtr*) { NotBuiltYet("the X printer windows"); }
SEAM void closeExtendedStatusWindow(void*, NodePtr*, void*) { NotBuiltYet("the X printer windows"); }
SEAM void closePrinterWindow(void*, NodePtr*, void*) { NotBuiltYet("the X printer windows"); }
SEAM void panelDestroyed(void*, NodePtr*, void*) { NotBuiltYet("the X printer windows"); }
SEAM void close_printer_status(NodePtr*) { NotBuiltYet("the X printer windows"); }
SEAM void schedule_printer_graphic(NodePtr*) { NotBuiltYet("the X printer windows"); }
