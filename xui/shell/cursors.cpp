// define_cursor, undefine_cursor and the kept watch cursor.
#include "xui/shell/cursors.h"

#include <X11/cursorfont.h>

void define_cursor(Widget widget, unsigned int shape)
{
    // With no widget, or no window yet, nothing is defined, and a later realize does not add the
    // cursor.
    if (widget == nullptr || !XtIsRealized(widget))
        return;
    Display* display = XtDisplay(widget);
    XDefineCursor(display, XtWindow(widget), XCreateFontCursor(display, shape));
}

void undefine_cursor(Widget widget)
{
    if (widget == nullptr || !XtIsRealized(widget))
        return;
    XUndefineCursor(XtDisplay(widget), XtWindow(widget));
}

Cursor watch_cursor(Display* display)
{
    // Made on the first call's display and returned for every later call, whatever display is
    // passed.
    static Cursor watch = None;
    if (watch == None)
        watch = XCreateFontCursor(display, XC_watch);
    return watch;
}
