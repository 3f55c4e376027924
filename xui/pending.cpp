// What the X front end does not hold yet beyond its shell: the
// callback-name table, the printer list and printer windows, the
// printer-selection dialogs and printer actions. An
// operation the user reaches says that it is not available yet, on standard
// error and in the message window, and the program goes on; what only
// draws or updates has nothing to do and returns. The real code replaces
// these definitions here.
#include "xui/front_end.h"

#include "xui/printer/menu_actions.h"
#include "xui/printer/printer_rows.h"
#include "xui/printwin/printer_window.h"
#include "xui/printwin/printwin_pages.h"
#include "xui/shell/callback_names.h"

// ---- callback names --------------------------------------------------------------

void fill_callback_names() {}

// ---- printer list, panels, printer windows -----------------------------------------

void setPrinterWindowSensitive(NodePtr*, int) {}
void showPrinterWindowBusy(NodePtr*) {}
void closePrinterWindow(void*, NodePtr*, void*) {}
Widget openPrinterWindow(NodePtr*)
{
    note_not_available("the printer graphic window");
    return nullptr;
}
Widget status_tab_page(int) { return nullptr; }
void showTab(Widget, XtPointer, XEvent*, Boolean*) {}
void detailedSettings(Widget, NodePtr*, int) { note_not_available("the settings program"); }
void quickSetup(Widget, NodePtr*) { note_not_available("quick setup"); }
void resourceManager(Widget, NodePtr*) { note_not_available("the resource manager"); }

// ---- menu actions of the later parts ------------------------------------------------

void open_printer_web_page() { note_not_available("the printer's web page"); }
