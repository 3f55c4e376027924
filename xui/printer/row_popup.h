// The popup menu of a printer row: built on the row's first button-3 press,
// its items made sensitive for the printer the row shows and the user each
// time it is posted.
#pragma once

#include <X11/Intrinsic.h>

struct NodePtr;
struct PrinterNode;

// Posts the popup menu of the row (its form) for the printer it shows at
// the pointer of the press.
void post_printer_popup(Widget row, NodePtr* printer, XButtonEvent* press);
// The row is going: its popup goes with it.
void forget_printer_popup(Widget row);
// Whether the popup item of that MenuButtonId acts on this printer: the
// port mode, the printer's feature bits and whether it has a StatusNode
// decide; the user's privilege is checked apart (menu_id_allowed).
bool popup_item_usable(int id, const PrinterNode* printer);
// False for a privileged item of the menus while the user is not
// privileged.
bool menu_id_allowed(int id);
