// The X front end beyond its command gate is not built yet: starting the
// toolkit, the main window, the pages and the printer windows say so and end
// the program; what only draws (buttons, splash window) has nothing to draw
// and returns. The front end's own files replace these definitions here.
#include "xui/pending.h"

#include "engine/pending.h"

int start_x_toolkit(int*, char**) { NotBuiltYet("the X front end"); }
void create_main_window(int, char**) { NotBuiltYet("the X main window"); }
void run_main_loop() { NotBuiltYet("the X main loop"); }
void cleanup_x_interface() {}
void drainEvents() {}
void show_splash() {}
void close_splash() {}
void pollServer(int, unsigned long) {}

void build_field_form_page(MenuNode*, int) { NotBuiltYet("the X form page"); }
void show_help_window(StringVector*) { NotBuiltYet("the X help window"); }
void build_menu_page(ListNode*, int) { NotBuiltYet("the X list page"); }
void build_string_page(StringNode*, int) { NotBuiltYet("the X text field page"); }
void build_number_page(NumberNode*, int) { NotBuiltYet("the X number field page"); }
void show_message_node(MessageNode*, int) { NotBuiltYet("the X message dialogs"); }
void build_list_page(TextRow*, int) { NotBuiltYet("the X text page"); }
void refreshPanel(PanelNode*) { NotBuiltYet("the X operator panel"); }
void refresh_printer_list(NodeList*) { NotBuiltYet("the X printer list"); }
int append_message_lines(NodePtr*) { NotBuiltYet("the X message window"); }

void show_accept_button() {}
void hide_accept_button() {}
void show_apply_button() {}
void hide_apply_button() {}
void show_done_button() {}
void hide_done_button() {}
void show_cancel_button() {}
void hide_cancel_button() {}
void show_arrow_buttons() {}
void hide_arrow_buttons() {}
void enable_accept() {}
void disable_accept() {}

void panelModelChanged(NodePtr*) { NotBuiltYet("the X printer windows"); }
void setPanelSensitive(NodePtr*, int) { NotBuiltYet("the X printer windows"); }
void setPrinterWindowSensitive(NodePtr*, int) { NotBuiltYet("the X printer windows"); }
void showPrinterWindowBusy(NodePtr*) { NotBuiltYet("the X printer windows"); }
void closeExtendedStatusWindow(void*, NodePtr*, void*) { NotBuiltYet("the X printer windows"); }
void closePrinterWindow(void*, NodePtr*, void*) { NotBuiltYet("the X printer windows"); }
void panelDestroyed(void*, NodePtr*, void*) { NotBuiltYet("the X printer windows"); }
void close_printer_status(NodePtr*) { NotBuiltYet("the X printer windows"); }
void schedule_printer_graphic(NodePtr*) { NotBuiltYet("the X printer windows"); }
