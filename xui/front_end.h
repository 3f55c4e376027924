// Services of the X front end; the program reaches them through the
// operations table that RegisterXFrontEnd fills (xui/front_end_table.cpp).
// The shell (start-up, resources, main window, dialogs, message window,
// action bar, event loop, polling) lives in xui/shell/ (with pictures,
// bubble help, the help window, About, the splash and started programs),
// the node pages in xui/pages/, the menus and printer rows in
// xui/printer/, the operator panels in xui/panel/, the printer windows in
// xui/printwin/.
#pragma once

#include "xui/pages/pages.h"
#include "xui/shell/action_bar.h"
#include "xui/shell/dialogs.h"
#include "xui/shell/event_loop.h"
#include "xui/shell/main_window.h"
#include "xui/shell/message_window.h"
#include "xui/shell/polling.h"

struct MenuNode;
struct ListNode;
struct StringNode;
struct NumberNode;
struct MessageNode;
struct TextRow;
struct NodePtr;
struct NodeList;
struct StringVector;

// Registers the X front end's operations table (runtime/display.h).
void RegisterXFrontEnd();

// 1 when the command runs as a command form without the graphical
// interface; 0 once the toolkit has started. May end the program (unknown
// name: -1; a command form without its required "-c": 1).
int init_x_application(int* argc, char** argv);
// The command gate alone (argument 0 already the base name without "x"):
// 1 no GUI, 0 GUI; may end the program with status 1.
int x_command_gate(int* argc, char** argv);
// Starts the X Toolkit with the class "Corvane" and builds the resource
// database; 0.
int start_x_toolkit(int* argc, char** argv);
// Fills the data model's seams with the X front end's busy cursor and
// status line (once the toolkit has started).
void install_x_model_hooks();

// The splash window while the program connects (xui/shell/splash.cpp):
// show_splash returns once its picture is on the screen; pump_splash_events
// processes the pending X events.
void show_splash();
void close_splash();
void pump_splash_events();

// The help window (xui/shell/help_window.cpp): a help page's lines, or "No
// Help is Available" without lines.
void show_help_window(StringVector* lines);

// ---- printer rows (xui/printer/) and printer windows (xui/printwin/) ---------------

void refresh_printer_list(NodeList* printers);

void setPrinterWindowSensitive(NodePtr* printer, int sensitive);
void showPrinterWindowBusy(NodePtr* printer);
void closeExtendedStatusWindow(void* widget, NodePtr* printer, void* call_data);
void closePrinterWindow(void* widget, NodePtr* printer, void* call_data);
void close_printer_status(NodePtr* printer);

// ---- operator panels (xui/panel/) ------------------------------------------------
// Brings the screens and lights of the printer's panel up to date on every
// board, when the panel changed since the last refresh (printer: its row).
void refreshPanel(NodePtr* printer);
// Printer-window event PanelModelChanged: a new model class rebuilds the panel's boards.
void panelModelChanged(NodePtr* printer);
// Printer-window events 1 (0) and 4 (1): the stand-alone board only.
void setPanelSensitive(NodePtr* printer, int sensitive);
// Destroy callback of the stand-alone window and printer-window event DestroyPanel.
void panelDestroyed(void* widget, NodePtr* printer, void* call_data);
