// set_icon_window.
#include "xui/shell/icon_window.h"

#include <X11/Shell.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

namespace {

// Brings the shell back on a double (or more) click: an iconified window
// is unmapped, and mapping it is how a client ends the iconic state; a
// window on view is only raised.
void raise_on_double_click(Widget, XtPointer shell, XtPointer call_data)
{
    auto* cb = static_cast<XmPushButtonCallbackStruct*>(call_data);
    Widget top = static_cast<Widget>(shell);
    if (cb != nullptr && cb->click_count >= 2 && XtIsRealized(top))
        XMapRaised(XtDisplay(top), XtWindow(top));
}

}  // namespace

Widget set_icon_window(Widget shell, Widget icon_button, Pixmap picture, int, int)
{
    Widget iconShell;
    if (icon_button == nullptr) {
        iconShell = XtVaCreatePopupShell("iconwindow", transientShellWidgetClass, shell, XmNwidth,
                                         50, XmNheight, 48, nullptr);
        XtRealizeWidget(iconShell);
        XtVaSetValues(shell, XmNiconWindow, XtWindow(iconShell), nullptr);
    } else {
        iconShell = XtParent(icon_button);
        shell = XtParent(iconShell);
        XtDestroyWidget(icon_button);
    }
    Widget button = XtVaCreateManagedWidget(
        "ICONWINDOW", xmPushButtonWidgetClass, iconShell, XmNhighlightThickness, 0,
        XmNshadowThickness, 0, XmNborderWidth, 0, XmNmarginWidth, 0, XmNmarginHeight, 0,
        XmNlabelType, XmPIXMAP, XmNarmPixmap, picture, XmNheight, 48, XmNwidth, 50,
        XmNmultiClick, XmMULTICLICK_KEEP, nullptr);
    XtAddCallback(button, XmNactivateCallback, raise_on_double_click, shell);
    return button;
}
