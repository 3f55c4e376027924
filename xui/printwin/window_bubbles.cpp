// Bubble help on the widgets of the printer windows: the handler with its
// text, and the text freed with the widget.
#include <cstdlib>

#include <Xm/Xm.h>

#include "xui/printwin/printwin_state.h"
#include "xui/shell/bubble_help.h"

namespace {

void free_text(Widget, XtPointer text, XtPointer)
{
    std::free(text);
}

}  // namespace

void attach_bubble_help(Widget widget, char* text, bool presses)
{
    if (!widget || !text) {
        std::free(text);
        return;
    }
    EventMask mask = EnterWindowMask | LeaveWindowMask | (presses ? ButtonPressMask : 0);
    XtAddEventHandler(widget, mask, False, showBubbleHelp, text);
    XtAddCallback(widget, XmNdestroyCallback, free_text, text);
}
