// The menu registry menuWidgetTable: one widget slot per MenuButtonId (0 to
// 68, slot 0 unused). A slot holds a menu item's gadget, so that pages can
// sensitise items with their buttons, or the printer-selection dialog the
// id's action has open, so that choosing the item again raises it.
#pragma once

#include <X11/Intrinsic.h>

constexpr int MENU_SLOTS = 69;

void registerMenuWidget(int id, Widget widget);
// The slot's widget, or null (also for an id outside 0 to 68).
Widget menuWidget(int id);
void disableMenuItem(int id);
void enableMenuItem(int id);
void clearMenuWidgetTable();
// Popdown and destroy callback of the dialogs that register themselves:
// destroys the widget registered under the id and empties the slot.
void dropMenuDialog(Widget widget, XtPointer id, XtPointer call_data);
void destroyMenuDialog(Widget widget, XtPointer id, XtPointer call_data);
void destroyWidget(Widget widget);
