// Bubble help: the small text shown under a button, tab or picture of the
// printer windows while the pointer is over it (xui/pending.cpp until the
// bubble help is built).
#pragma once

#include <X11/Intrinsic.h>

// An X event handler for EnterWindow, LeaveWindow and ButtonPress with the
// text as client data; the text "D" takes the current bubble down.
void showBubbleHelp(Widget widget, XtPointer text, XEvent* event, Boolean* go_on);
