// The printer list of the full manager: one row per printer on view (type
// picture on the operator-panel button, port picture, the printer's line),
// of which the rows in sight are on the screen; the heading over the rows,
// selection, the rows' popup menus, and opening a printer's graphical and
// operator-panel windows from a row.
#pragma once

#include <cstdint>

#include <X11/Intrinsic.h>

struct NodePtr;
struct NodeList;
struct PrinterNode;

// The printer-list heading in the main window's title line.
void set_printer_list_heading();
// Builds or updates the rows of the printers on view (null: ShownPrinters).
void refresh_printer_list(NodeList* printers);
// Raises or opens the printer's graphical window (the time-out of
// schedule_printer_graphic, the popup menu and Find Printer call it).
void open_printer_graphic(NodePtr* printer);
// The panel button's activate callback (client data: the printer's row of
// the list). A call data whose click count is 100 raises an open window; a
// real click closes an open window; a closed one opens.
void toggle_panel_window(Widget widget, XtPointer printer, XtPointer call_data);
// toggle_panel_window called directly with that click count.
void toggle_panel_window_with(Widget widget, NodePtr* printer, int click_count);
// The panel button of a printer whose panel cannot be opened (its type
// has none) shows the type picture flat, as no button; others raised.
void show_panel_button(Widget button, const PrinterNode* printer);
// Makes the printer current and shows its row selected.
void select_printer_row(NodePtr* printer);
// Scrolls the list so that the printer's row is in sight.
void reveal_printer_row(NodePtr* printer);
// The panel button of the printer's row while it is in sight, or null.
Widget printer_panel_button(const PrinterNode* printer);

// Requests the printer-selection dialogs leave for the next refresh.
// A printer renamed: its row is made anew.
void request_row_rename(uint32_t number);
// Refresh Printers on several printers: the printers of the set whose status
// changes are updated as their reports arrive.
void request_row_refresh_set(const unsigned* selection);
