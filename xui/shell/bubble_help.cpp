// Bubble help: one override shell "Bubble_Help" holding a yellow label,
// made as a popup child of the widget under the pointer, so that it goes
// with that widget; the current bubble is forgotten when it is destroyed.
#include <cstdlib>
#include <cstring>
#include <string>

#include <X11/IntrinsicP.h>
#include <X11/Shell.h>
#include <Xm/Label.h>
#include <Xm/Xm.h>

#include "runtime/nls.h"
#include "xui/shell/bubble_help.h"
#include "xui/shell/compound_string.h"
#include "xui/shell/fonts.h"

namespace {

Widget current = nullptr;
XmFontList bubble_font = nullptr;
bool font_looked_up = false;

// The font of "Corvane*statusLine.fontList": its first font, without
// trailing blanks and without a "=tag"; none under the language "ja".
void look_up_font(Widget widget)
{
    font_looked_up = true;
    if (std::strcmp(NLSLanguage(), "ja") == 0)
        return;
    char* type = nullptr;
    XrmValue value = {0, nullptr};
    XrmDatabase db = XtDatabase(XtDisplay(widget));
    if (!XrmGetResource(db, "Corvane.statusLine.fontList", "Corvane.StatusLine.XmFontList",
                        &type, &value) ||
        value.addr == nullptr)
        return;
    std::string name(value.addr);
    name = name.substr(0, name.find(','));
    name = name.substr(0, name.find('='));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    if (!name.empty())
        bubble_font = font_list_by_name(name.c_str());
}

// Destroy callback of a bubble: forget it unless a newer one is current.
void forget_bubble(Widget bubble, XtPointer, XtPointer)
{
    if (current == bubble)
        current = nullptr;
}

void take_down()
{
    if (current != nullptr && !current->core.being_destroyed)
        XtDestroyWidget(current);
    current = nullptr;
}

void show_bubble(Widget widget, const char* text)
{
    take_down();
    Dimension height = 0;
    XtVaGetValues(widget, XmNheight, &height, nullptr);
    Position x = 0, y = 0;
    XtTranslateCoords(widget, 0, static_cast<Position>(height), &x, &y);
    Widget shell = XtVaCreatePopupShell("Bubble_Help", overrideShellWidgetClass, widget, XmNx, x,
                                        XmNy, y, nullptr);
    XtAddCallback(shell, XmNdestroyCallback, forget_bubble, nullptr);
    // The text (from a printer, too) as windows show it; the label keeps it
    // as its name.
    CompoundString shown(text);
    Widget label = XtVaCreateManagedWidget(
        text, xmLabelWidgetClass, shell, XmNlabelString, static_cast<XmString>(shown),
        XmNalignment, XmALIGNMENT_BEGINNING, XtVaTypedArg, XmNforeground, XmRString, "black", 6,
        XtVaTypedArg, XmNbackground, XmRString, "yellow", 7, nullptr);
    if (bubble_font != nullptr)
        XtVaSetValues(label, XmNfontList, bubble_font, nullptr);
    Dimension width = 0;
    XtVaGetValues(label, XmNwidth, &width, nullptr);
    int screen_width = WidthOfScreen(XtScreen(widget));
    if (x + width > screen_width)
        XtVaSetValues(shell, XmNx, std::abs(screen_width - width), nullptr);
    XtPopup(shell, XtGrabNone);
    current = shell;
}

}  // namespace

void showBubbleHelp(Widget widget, XtPointer data, XEvent* event, Boolean*)
{
    const char* text = static_cast<const char*>(data);
    if (text != nullptr && std::strcmp(text, "D") == 0) {
        take_down();
        return;
    }
    if (event == nullptr || widget == nullptr)
        return;
    switch (event->type) {
    case EnterNotify:
        if (text == nullptr)
            return;
        if (!font_looked_up)
            look_up_font(widget);
        show_bubble(widget, text);
        break;
    case LeaveNotify:
    case ButtonPress: take_down(); break;
    default: break;
    }
}
