// Menus built from the static tables at run time: the menu bar, popup
// menus, pulldowns and the option menus of selection lists. An item's
// sensitivity is decided when it is built: its privileged flag against the
// user's privilege, and for the four items that start other programs of
// the product also the presence of that program's file.
#pragma once

#include <X11/Intrinsic.h>

struct MenuItemSpec;
struct ListNode;

// A menu bar "menuBar" attached to the top, left and right of form; one
// cascade per row; the last row's cascade is the help cascade (right end).
// The caller manages it.
Widget buildMenuBar(Widget form, const MenuItemSpec* table);
// A popup menu "menuPopup" with one gadget per row; posting it is the
// caller's business.
Widget buildPopupMenu(Widget parent, const MenuItemSpec* table);
// A pulldown "pulldown" under parent filled from submenu; returns the
// cascade gadget named name that opens it.
Widget buildPulldown(Widget parent, const char* name, int label, int mnemonic,
                     const MenuItemSpec* submenu, unsigned char privileged);
// A managed option menu for a selection-list node; args go to both
// widgets it creates.
Widget buildOptionMenu(Widget parent, ListNode* list, Arg* args, Cardinal n);
// Activate callback of a list's entries: the widget's userData becomes the
// list's current selection.
void select_list_item(Widget widget, XtPointer list, XtPointer call_data);

// Whether an item row is usable: privileged rows for privileged users; in
// pulldowns the items that start Vntprt, Corvane Action, Plug & Print and
// Printer Discovery also need that program's file (Plug & Print: and the
// real user root).
bool menu_item_sensitive(const MenuItemSpec& row, bool in_pulldown);
