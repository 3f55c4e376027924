// Services of the X front end that start-up and the display-mode layer call.
// The X start-up's command gate is built (xui/start.cpp); the toolkit start,
// the main window, the pages, dialogs and printer windows are not yet
// (xui/pending.cpp).
#pragma once

struct MenuNode;
struct ListNode;
struct StringNode;
struct NumberNode;
struct MessageNode;
struct TextRow;
struct NodePtr;
struct NodeList;
struct PanelNode;
struct StringVector;

// 1 when the command runs as a command form without the graphical
// interface; 0 once the toolkit has started. May end the program (unknown
// name: -1; a command form without its required "-c": 1).
int init_x_application(int* argc, char** argv);
// The command gate alone (argument 0 already the base name without "x"):
// 1 no GUI, 0 GUI; may end the program with status 1.
int x_command_gate(int* argc, char** argv);
// Starts the X Toolkit and builds the resource database; 0.
int start_x_toolkit(int* argc, char** argv);

void create_main_window(int argc, char** argv);
[[noreturn]] void run_main_loop();
void cleanup_x_interface();
void drainEvents();
void show_splash();
void close_splash();
void pollServer(int flag, unsigned long timer);

void build_field_form_page(MenuNode* menu, int flag);
void show_help_window(StringVector* lines);
void build_menu_page(ListNode* list, int flag);
void build_string_page(StringNode* node, int flag);
void build_number_page(NumberNode* node, int flag);
void show_message_node(MessageNode* message, int flag);
void build_list_page(TextRow* row, int flag);
void refreshPanel(PanelNode* panel);
void refresh_printer_list(NodeList* printers);
int append_message_lines(NodePtr* node);

void show_accept_button();
void hide_accept_button();
void show_apply_button();
void hide_apply_button();
void show_done_button();
void hide_done_button();
void show_cancel_button();
void hide_cancel_button();
void show_arrow_buttons();
void hide_arrow_buttons();
void enable_accept();
void disable_accept();

void panelModelChanged(NodePtr* printer);
void setPanelSensitive(NodePtr* printer, int sensitive);
void setPrinterWindowSensitive(NodePtr* printer, int sensitive);
void showPrinterWindowBusy(NodePtr* printer);
void closeExtendedStatusWindow(void* widget, NodePtr* printer, void* call_data);
void closePrinterWindow(void* widget, NodePtr* printer, void* call_data);
void panelDestroyed(void* widget, NodePtr* printer, void* call_data);
void close_printer_status(NodePtr* printer);
void schedule_printer_graphic(NodePtr* printer);
