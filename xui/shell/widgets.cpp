// Push and arrow buttons, sensitivity, pressed look, busy cursor and icon
// picture.
#include "xui/shell/widgets.h"

#include <cstdint>

#include <Xm/ArrowB.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include "xui/shell/compound_string.h"
#include "xui/shell/cursors.h"
#include "xui/shell/resource_args.h"

Widget create_push_button(Widget parent, const char* name, const char* label, Arg* args, Cardinal n,
                          XtCallbackProc callback, XtPointer client_data)
{
    // The caller's arguments are extended with the label string, so that the button is created
    // with both in one call.
    ResourceArgs all(args, n);
    XmString text = label != nullptr ? make_compound_string(label) : nullptr;
    if (text != nullptr)
        all.add(XmNlabelString, text);
    Widget button = XmCreatePushButton(parent, const_cast<char*>(name), all.data(), all.size());
    // Motif keeps its own copy of a compound-string resource, so the string is freed right after
    // the button is made.
    if (text != nullptr)
        XmStringFree(text);
    XtManageChild(button);
    if (callback != nullptr)
        XtAddCallback(button, XmNactivateCallback, callback, client_data);
    return button;
}

Widget create_arrow_button(Widget parent, const char* name, Arg* args, Cardinal n,
                           XtCallbackProc callback, int id)
{
    ResourceArgs all(args, n);
    // Any other id leaves the direction to the caller's arguments or to the default.
    if (id == 46 || id == 47)
        all.add(XmNarrowDirection, id == 46 ? XmARROW_RIGHT : XmARROW_LEFT);
    Widget arrow = XmCreateArrowButton(parent, const_cast<char*>(name), all.data(), all.size());
    XtManageChild(arrow);
    // The id travels in the pointer-sized client data through intptr_t; the callback casts it back
    // to get 46, 47 or another id.
    XtAddCallback(arrow, XmNactivateCallback, callback, reinterpret_cast<XtPointer>(intptr_t(id)));
    return arrow;
}

void set_pressed_look(Widget widget, int mode)
{
    // The shadow colours are read once, from the first non-null widget given, and every later call
    // on any widget uses that pair. Mode 1 swaps them so the button looks sunken, mode 0 restores
    // them, and any other mode changes nothing.
    static bool saved = false;
    static Pixel top = 0, bottom = 0;
    if (widget == nullptr)
        return;
    if (!saved) {
        XtVaGetValues(widget, XmNtopShadowColor, &top, XmNbottomShadowColor, &bottom, nullptr);
        saved = true;
    }
    if (mode == 1)
        XtVaSetValues(widget, XmNtopShadowColor, bottom, XmNbottomShadowColor, top, nullptr);
    else if (mode == 0)
        XtVaSetValues(widget, XmNtopShadowColor, top, XmNbottomShadowColor, bottom, nullptr);
}

void set_sensitive(Widget widget)
{
    if (widget != nullptr)
        XtSetSensitive(widget, True);
}

void set_insensitive(Widget widget)
{
    if (widget != nullptr)
        XtSetSensitive(widget, False);
}

void set_busy_cursor(unsigned char on, Widget widget)
{
    // An unrealized widget has no window to set a cursor on.
    if (widget == nullptr || !XtIsRealized(widget))
        return;
    // A popup shell (the main window's shellWindow) is popped up, never
    // managed: its window is what shows.
    if (!XtIsShell(widget) && !XtIsManaged(widget))
        return;
    Display* display = XtDisplay(widget);
    XSetWindowAttributes attributes;
    // A cursor of None makes the window show its parent's cursor again.
    attributes.cursor = on ? watch_cursor(display) : None;
    XChangeWindowAttributes(display, XtWindow(widget), CWCursor, &attributes);
    // The request is flushed at once, so the cursor changes even when no event loop runs before
    // the work that follows.
    XFlush(display);
}

void set_icon_picture(Widget shell, Pixmap pixmap)
{
    Window icon = None;
    XtVaGetValues(shell, XmNiconWindow, &icon, nullptr);
    Display* display = XtDisplay(shell);
    // With no icon window yet, one is created on the pixmap's root at the pixmap's size. If
    // XGetGeometry fails or no window is made, the pixmap is set as the icon pixmap instead.
    if (icon == None) {
        Window root;
        int x, y;
        unsigned int width, height, border, depth;
        if (XGetGeometry(display, pixmap, &root, &x, &y, &width, &height, &border, &depth))
            icon = XCreateSimpleWindow(display, root, 0, 0, width, height, 0, 0, 0);
        if (icon == None) {
            XtVaSetValues(shell, XmNiconPixmap, pixmap, nullptr);
            return;
        }
        XtVaSetValues(shell, XmNiconWindow, icon, nullptr);
    }
    // The pixmap becomes the window's background, and clearing the window repaints it with that
    // background.
    XSetWindowBackgroundPixmap(display, icon, pixmap);
    XClearWindow(display, icon);
}
