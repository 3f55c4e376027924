// Bubble help: the small text shown under a button, tab or picture of the
// printer windows while the pointer is over it. At most one bubble shows at
// a time; it is shown at once on entry and goes on leaving or a press.
#pragma once

#include <X11/Intrinsic.h>

// An X event handler for EnterWindow, LeaveWindow and ButtonPress with the
// text as client data; the text "D" takes the current bubble down.
void showBubbleHelp(Widget widget, XtPointer text, XEvent* event, Boolean* go_on);
