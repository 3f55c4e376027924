// The graphical printer window as the printer rows, the popup menu and Find
// Printer open it, and the tab page the extended-status window reads.
#pragma once

#include <X11/Intrinsic.h>

struct NodePtr;

// Opens the printer's graphical window; its shell, or null when the
// printer has no FullGuiNode.
Widget openPrinterWindow(NodePtr* printer);
// The Status tab page of the window in slot (printer number) 0-99; null
// when no window is open there.
Widget status_tab_page(int slot);
// The tabs' ButtonPress handler: shows tab (client data & 255) of the
// window in slot (client data >> 8). Called directly with a null event to
// switch a window to a tab.
void showTab(Widget widget, XtPointer client_data, XEvent* event, Boolean* go_on);
// The printer-window actions the printer popup menu also runs on a
// printer: the settings program (click count 100: the print server's
// settings, else the printer's), quick setup and the resource manager.
void detailedSettings(Widget widget, NodePtr* printer, int click_count);
void quickSetup(Widget widget, NodePtr* printer);
void resourceManager(Widget widget, NodePtr* printer);

struct PrinterNode;

// What a status change of the printer shows in its open window (the
// printer rows call it): the extended-status lists refilled, the printer
// picture laid out again (when the printer has a port mode) and the icon
// picture for its severity.
void refreshPrinterWindow(NodePtr* printer);
// The lock indicator of a print server's window for the lock state of a
// panel report (3 unlocked, 4 locked); the data model's lock-state hook.
void showPanelLockState(int state, PrinterNode* printer);
