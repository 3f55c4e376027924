// The Find Printer window: its layout, the search modes and the IP fields,
// the port menu, the hints over its buttons, the search and its dialogs.
#include "xui/printer/find_printer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>
#include <Xm/Xm.h>

#include "model/gengui.h"
#include "model/printer_lists.h"
#include "model/printer_records.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/program_exit.h"
#include "runtime/trace_file.h"
#include "xui/printer/menu_actions.h"
#include "xui/printer/printer_rows.h"
#include "xui/shell/compound_string.h"
#include "xui/shell/event_loop.h"
#include "xui/shell/main_window.h"
#include "xui/shell/pictures.h"
#include "xui/shell/resource_args.h"

namespace {

// One per Find Printer window. PrinterSearchCallback allocates it, and free_state deletes it from
// the shell's destroy callback. Every callback and event handler of the window gets it, directly
// or through a Tagged, as client data.
struct PrinterSearchState {
    Widget addressField = nullptr;
    Widget addressForm = nullptr;
    Widget prompt = nullptr;
    Widget search = nullptr;
    Widget panelBox = nullptr;
    Widget graphicsBox = nullptr;
    // The four IP octet fields stay null until IP mode is first chosen. build_ip_fields then makes
    // them, and show_ip_fields skips null entries.
    Widget ip[4] = {};
    Widget portPicture = nullptr;
    Widget portLabel = nullptr;
    Widget cancel = nullptr;
    // The port character passed to find_printer_match. It is '1' until choose_port sets it to '0'
    // + n, one of '1', '2' or '9'.
    char port = '1';
    // At most one of these is set, by the last radio toggle chosen. All start at zero, and then
    // start_search reads the single addressField, which the initial host-name prompt describes.
    unsigned char ipMode = 0, hostMode = 0, nickMode = 0;
    unsigned char showGraphics = 0, showPanel = 0;
    // untouched stays 1 until either check box is first set. While it is 1, open_match shows the
    // panel even though showPanel was never set.
    unsigned char ipKey = 0, ipBuilt = 0, untouched = 1;
    Widget shell = nullptr;
    Widget portMenu = nullptr;
    Widget hint = nullptr;
    // The search or cancel button's pixmap from before the pointer entered it. button_hover puts
    // it back on leave.
    Pixmap remembered = 0;
};

// The callbacks' client data: the window's state and a number.
struct Tagged {
    PrinterSearchState* s;
    // Which widget the callback serves: mode toggles 1 to 5, buttons 1 (search) and 2 (cancel), or
    // port numbers 1, 2 and 9.
    int n;
};

// The CompoundString lives only for this call, so the label's new text must be taken during
// XtVaSetValues.
void set_label(Widget w, const std::string& text)
{
    CompoundString s(text.c_str());
    XtVaSetValues(w, XmNlabelString, static_cast<XmString>(s), nullptr);
}

// Pins all four edges to positions of the parent Form's fractionBase. For example, in build's form
// with base 40, at(a, 1, 6, 1, 27) spans from 1/40 to 6/40 of the height and 1/40 to 27/40 of the
// width. It returns a so further resources can be chained.
ResourceArgs& at(ResourceArgs& a, int top, int bottom, int left, int right)
{
    return a.add(XmNtopAttachment, XmATTACH_POSITION)
        .add(XmNtopPosition, top)
        .add(XmNbottomAttachment, XmATTACH_POSITION)
        .add(XmNbottomPosition, bottom)
        .add(XmNleftAttachment, XmATTACH_POSITION)
        .add(XmNleftPosition, left)
        .add(XmNrightAttachment, XmATTACH_POSITION)
        .add(XmNrightPosition, right);
}

// A picture from the icon directory. Callers treat 0 as "no picture" and keep or fall back to
// text.
Pixmap picture(Widget w, const char* name)
{
    return picture_pixmap(w, get_icon_dir(), name, nullptr, nullptr);
}

// Each Tagged is heap-allocated, and its owner widget gets a destroy callback to free_tag, so it
// lives as long as that widget.
Tagged* tag(PrinterSearchState* s, int n)
{
    return new Tagged{s, n};
}

void free_tag(Widget, XtPointer data, XtPointer)
{
    delete static_cast<Tagged*>(data);
}

void free_state(Widget, XtPointer data, XtPointer)
{
    delete static_cast<PrinterSearchState*>(data);
}

// ---- message dialogs ------------------------------------------------------------

void close_message(Widget w, XtPointer, XtPointer)
{
    // Bound to the message box's OK callback. Its parent is the dialog shell, so the whole dialog
    // goes.
    XtDestroyWidget(XtParent(w));
}

// An error dialog, or with error false a plain message dialog, named "mesg".
Widget message_dialog(PrinterSearchState* s, const std::string& text, const std::string& title,
                      bool buttons, bool error = true)
{
    CompoundString message(text.c_str());
    ResourceArgs args;
    args.add(XmNmessageString, static_cast<XmString>(message)).add(XmNtitle, title.c_str());
    Widget d = error ? XmCreateErrorDialog(s->shell, const_cast<char*>("mesg"), args.data(),
                                           args.size())
                     : XmCreateMessageDialog(s->shell, const_cast<char*>("mesg"), args.data(),
                                             args.size());
    TraceLine("find printer dialog %s: %s\n", error ? "error" : "message", title.c_str());
    // Only OK can remain. With buttons false the dialog has none, so it goes only when its caller
    // destroys it, as start_search does with the wait dialog, or when the window manager closes
    // it.
    XtUnmanageChild(XmMessageBoxGetChild(d, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(d, XmDIALOG_HELP_BUTTON));
    if (!buttons)
        XtUnmanageChild(XmMessageBoxGetChild(d, XmDIALOG_OK_BUTTON));
    XtAddCallback(d, XmNokCallback, close_message, nullptr);
    XtManageChild(d);
    return d;
}

// ---- modes and fields -------------------------------------------------------------

Widget text_field(Widget parent, int max, ResourceArgs& args)
{
    // These resources are appended to the caller's args, so the caller's position attachments are
    // kept.
    args.add(XmNnavigationType, XmTAB_GROUP)
        .add(XmNmaxLength, max)
        .add(XmNbackground, WhitePixelOfScreen(XtScreen(parent)))
        .add(XmNforeground, BlackPixelOfScreen(XtScreen(parent)));
    Widget w = XmCreateText(parent, const_cast<char*>("address"), args.data(), args.size());
    XtManageChild(w);
    return w;
}

// Fields fill positions 0 to 4, 5 to 9, 10 to 14 and 15 to 19 of addressForm's base of 20, each
// limited to 3 characters. A "." label sits in each one-position gap (4 to 5, 9 to 10, 14 to 15),
// in the fields' lower part (5 to 7).
void build_ip_fields(PrinterSearchState* s)
{
    static const int lefts[] = {0, 5, 10, 15};
    for (int i = 0; i < 4; ++i) {
        ResourceArgs args;
        at(args, 0, 7, lefts[i], lefts[i] + 4);
        s->ip[i] = text_field(s->addressForm, 3, args);
        if (i < 3) {
            ResourceArgs dot;
            at(dot, 5, 7, lefts[i] + 4, lefts[i] + 5);
            XtManageChild(XmCreateLabelGadget(s->addressForm, const_cast<char*>("."), dot.data(),
                                              dot.size()));
        }
    }
    s->ipBuilt = 1;
}

void show_ip_fields(PrinterSearchState* s, bool show)
{
    for (Widget w : s->ip)
        if (w)
            show ? XtManageChild(w) : XtUnmanageChild(w);
}

// A toggle changed. n 1 to 3 are the search-mode radio buttons, and 4 and 5 are the panel and
// graphics check boxes.
void mode_changed(Widget w, XtPointer data, XtPointer)
{
    auto* t = static_cast<Tagged*>(data);
    PrinterSearchState* s = t->s;
    bool set = XmToggleButtonGetState(w);
    // On any unset, both show flags are re-read from the check boxes. For a radio button going off
    // this leaves them as they were.
    if (!set) {
        s->showPanel = XmToggleButtonGetState(s->panelBox) ? 1 : 0;
        s->showGraphics = XmToggleButtonGetState(s->graphicsBox) ? 1 : 0;
        return;
    }
    // A check box set. Its own flag becomes 1, the other is read from its box, and the default
    // panel display stops.
    if (t->n == 4 || t->n == 5) {
        s->showPanel = t->n == 4 ? 1 : XmToggleButtonGetState(s->panelBox);
        s->showGraphics = t->n == 5 ? 1 : XmToggleButtonGetState(s->graphicsBox);
        s->untouched = 0;
        return;
    }
    s->hostMode = t->n == 1;
    s->nickMode = t->n == 2;
    // ipKey follows ipMode here. Only ipMode decides how start_search builds the key.
    s->ipMode = s->ipKey = t->n == 3;
    if (t->n == 3) {
        XtUnmanageChild(s->addressField);
        set_label(s->prompt, NLSString(msg::QVEnterPrinterIP));
        // IP mode swaps the single field for the four octet fields, building them on first use,
        // and focuses the first octet.
        if (!s->ipBuilt)
            build_ip_fields(s);
        show_ip_fields(s, true);
        XmProcessTraversal(s->ip[0], XmTRAVERSE_CURRENT);
        return;
    }
    // Host or nickname mode: the prompt changes, the octet fields hide if built, and the single
    // field returns with focus.
    set_label(s->prompt,
              NLSString(t->n == 1 ? msg::QVEnterPrinterHostName : msg::QVEnterPrinterNickName));
    show_ip_fields(s, false);
    XtManageChild(s->addressField);
    XmProcessTraversal(s->addressField, XmTRAVERSE_CURRENT);
}

// ---- hints and the port menu ---------------------------------------------------

void drop_hint(PrinterSearchState* s)
{
    if (s->hint)
        XtDestroyWidget(s->hint);
    s->hint = nullptr;
}

void show_hint(PrinterSearchState* s, Widget over, const std::string& text, const char* colour,
               int left, int up)
{
    // Only one hint exists at a time, so any earlier one is destroyed first.
    drop_hint(s);
    Position x = 0, y = 0;
    Dimension height = 0;
    XtVaGetValues(over, XmNheight, &height, nullptr);
    // The hint's anchor is the widget's lower-left corner in root coordinates, moved left by left
    // and up by up. For the search button (20, 75), the hint sits 20 pixels left of that corner
    // and 75 pixels above it.
    XtTranslateCoords(over, 0, Position(height), &x, &y);
    s->hint = XtVaCreatePopupShell("Bubble_Help", overrideShellWidgetClass, s->shell, XmNx,
                                   x - left, XmNy, y - up, nullptr);
    CompoundString label(text.c_str());
    Widget l = XtVaCreateManagedWidget("label", xmLabelWidgetClass, s->hint, XmNlabelString,
                                       static_cast<XmString>(label), XmNalignment,
                                       XmALIGNMENT_BEGINNING, nullptr);
    // Colour names go through typed-arg conversion. Each size counts the terminating NUL, which is
    // 6 for "Black".
    XtVaSetValues(l, XtVaTypedArg, XmNforeground, XmRString, "Black", 6, XtVaTypedArg,
                  XmNbackground, XmRString, colour, int(std::strlen(colour)) + 1, nullptr);
    XtPopup(s->hint, XtGrabNone);
}

// Brightens the search (n 1) or cancel button under the pointer and shows its hint. Leaving
// restores the remembered pixmap, and any other event, such as a button press, only drops the
// hint.
void button_hover(Widget w, XtPointer data, XEvent* event, Boolean*)
{
    auto* t = static_cast<Tagged*>(data);
    PrinterSearchState* s = t->s;
    const char* bright = t->n == 1 ? "search_start" : "search_cancel_yellow";
    if (event->type == EnterNotify) {
        // The current pixmap is saved before it is replaced, so leave can restore it.
        XtVaGetValues(w, XmNlabelPixmap, &s->remembered, nullptr);
        if (Pixmap p = picture(w, bright))
            XtVaSetValues(w, XmNlabelPixmap, p, nullptr);
        show_hint(s, w, NLSString(t->n == 1 ? msg::QVStartSearch : msg::QVCancelSearch),
                  "yellow", 20, 75);
    } else if (event->type == LeaveNotify) {
        if (s->remembered)
            XtVaSetValues(w, XmNlabelPixmap, s->remembered, nullptr);
        drop_hint(s);
    } else {
        drop_hint(s);
    }
}

void choose_port(Widget, XtPointer data, XtPointer)
{
    auto* t = static_cast<Tagged*>(data);
    t->s->port = char('0' + t->n);
    // Port 1 and port 2 have their own labels, and any other n gets the port-nine label.
    int label = t->n == 1 ? msg::QVPrinterPortOne
                          : t->n == 2 ? msg::QVPrinterPortTwo : msg::QVPrinterPortNine;
    set_label(t->s->portLabel, NLSString(label));
}

void port_event(Widget w, XtPointer data, XEvent* event, Boolean*)
{
    auto* s = static_cast<PrinterSearchState*>(data);
    if (event->type == EnterNotify) {
        if (Pixmap p = picture(w, "search_port_yellow"))
            XtVaSetValues(w, XmNlabelPixmap, p, nullptr);
        show_hint(s, w, NLSString(msg::QVRightClickPort), "Yellow", 40, 70);
    } else if (event->type == LeaveNotify) {
        if (Pixmap p = picture(w, "search_port_gray"))
            XtVaSetValues(w, XmNlabelPixmap, p, nullptr);
        drop_hint(s);
    } else if (event->type == ButtonPress && event->xbutton.button != Button1) {
        drop_hint(s);
        if (!s->portMenu) {
            s->portMenu = XmCreatePopupMenu(w, const_cast<char*>("popup_m"), nullptr, 0);
            for (int n : {1, 2, 9}) {
                char name[16];
                std::snprintf(name, sizeof name, "Port# %d", n);
                Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, s->portMenu,
                                                   nullptr);
                // Each menu entry carries its own Tagged holding its port number, freed with the
                // entry.
                Tagged* t = tag(s, n);
                XtAddCallback(b, XmNactivateCallback, choose_port, t);
                XtAddCallback(b, XmNdestroyCallback, free_tag, t);
            }
        }
        // The menu opens 40 pixels left of and above the picture's lower
        // right corner.
        Dimension width = 0, height = 0;
        XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
        Position x = 0, y = 0;
        // The menu's corner goes 40 pixels in from the picture's lower right. For a 60 by 50
        // picture that is the point (20, 10) inside it, translated to root coordinates.
        XtTranslateCoords(w, Position(width - 40), Position(height - 40), &x, &y);
        // A copy of the press event with only its root position replaced, which is what
        // XmMenuPosition reads to place the menu.
        XButtonEvent at = event->xbutton;
        at.x_root = x;
        at.y_root = y;
        XmMenuPosition(s->portMenu, &at);
        XtManageChild(s->portMenu);
    }
}

// ---- the search ---------------------------------------------------------------------

std::string field_text(Widget w)
{
    // XmTextGetString returns an allocated copy. It is copied into the std::string and then
    // released with XtFree, and a null result gives an empty string.
    char* t = XmTextGetString(w);
    std::string s = t ? t : "";
    XtFree(t);
    return s;
}

void open_match(PrinterSearchState* s, NodePtr* node)
{
    // The list scrolls to the printer's row first: its panel button is then
    // on the screen to show the panel window open.
    reveal_printer_row(node);
    // Without any check box ever set, the panel opens by default.
    if (s->untouched)
        s->showPanel = 1;
    if (s->showPanel) {
        PanelNode* panel = get_panel_node(printer_of(node));
        Widget button = printer_panel_button(printer_of(node));
        // When the row has no panel button, the search button stands in as the widget passed
        // along.
        toggle_panel_window_with(button ? button : s->search, node,
                                 panel && panel->open_on_screen ? 100 : 1);
    }
    if (s->showGraphics)
        open_printer_graphic(node);
    select_printer_row(node);
}

// Checks the shown printer list, builds the search key, shows a wait dialog during the lookup,
// then reports no match, reports a printer whose port mode is 0, or opens the match.
void start_search(Widget, XtPointer data, XtPointer)
{
    auto* s = static_cast<PrinterSearchState*>(data);
    NodeList* shown = shownPrinters();
    // A null list gets only a line on standard output, with no dialog.
    if (!shown) {
        std::printf("printer list is empty!\n");
        return;
    }
    if (shown->last < 0) {
        message_dialog(s, NLSString(msg::QVNoPrinterOnServer),
                       NLSString(msg::QVPrinterNotFoundTitle), true);
        return;
    }
    std::string key;
    if (s->ipMode) {
        std::array<std::string, 4> parts;
        for (int i = 0; i < 4; ++i)
            parts[size_t(i)] = field_text(s->ip[i]);
        // The IP key is built from the four octet texts. On a fault, key as ip_search_key left it
        // is appended to the error text.
        IpKeyFault fault = ip_search_key(parts, &key);
        if (fault != IpKeyFault::Valid) {
            int text = fault == IpKeyFault::NotDigits ? msg::QVInvalidIPAddress : msg::QVGreaterIP;
            message_dialog(s, NLSString(text) + key, NLSString(msg::QVInvalidInput), true);
            return;
        }
    } else {
        key = field_text(s->addressField);
    }
    // The wait dialog has no buttons. drainEvents runs before the blocking lookup so pending
    // events, including the dialog's drawing, are handled first.
    Widget wait = message_dialog(s, NLSString(msg::GENWaiting), "Wait", false);
    drainEvents();
    NodePtr* found = find_printer_match(shown, key.c_str(), s->port);
    TraceLine("find printer %s:%c: %s\n", OutsideText(key).logLine().c_str(), s->port,
              found ? OutsideText(found->name).logLine().c_str() : "none");
    // The wait dialog is removed before any result dialog appears.
    XtDestroyWidget(XtParent(wait));
    if (!found)
        message_dialog(s, NLSString(msg::QVPrinterNotFound), NLSString(msg::QVPrinterNotFoundTitle),
                       true, false);
    else if (get_port_mode(printer_of(found)) == 0)
        message_dialog(s, NLSString(msg::QVBidiOff), NLSString(msg::QVBidiOffTitle), true, false);
    else
        open_match(s, found);
}

void close_find(Widget, XtPointer data, XtPointer)
{
    // Destroying the shell also fires free_state, so s must not be used after this.
    XtDestroyWidget(static_cast<PrinterSearchState*>(data)->shell);
}

// ---- building ---------------------------------------------------------------------

Widget picture_button(Widget parent, const char* name, const char* pic, int fallback,
                      ResourceArgs& args)
{
    // Picture buttons take no keyboard focus. The label is the pixmap when one is found, and
    // otherwise the localized fallback text.
    args.add(XmNtraversalOn, False);
    Pixmap p = picture(parent, pic);
    CompoundString text(NLSString(fallback).c_str());
    if (p)
        args.add(XmNlabelType, XmPIXMAP).add(XmNlabelPixmap, p);
    else
        args.add(XmNlabelString, static_cast<XmString>(text));
    Widget b = XmCreatePushButton(parent, const_cast<char*>(name), args.data(), args.size());
    XtManageChild(b);
    return b;
}

Widget frame(Widget form, int top, int bottom, int left, int right)
{
    ResourceArgs args;
    at(args, top, bottom, left, right).add(XmNshadowType, XmSHADOW_ETCHED_IN);
    Widget f = XmCreateFrame(form, const_cast<char*>("search_frame"), args.data(), args.size());
    XtManageChild(f);
    return f;
}

// args is taken by value, so each call adds its resources to its own copy. The selected indicator
// is coloured by converting the colour name "Red" to a pixel for this widget's screen, and the
// widget is named after its label text.
Widget toggle(Widget parent, int label, PrinterSearchState* s, int n, bool gadget,
              ResourceArgs args)
{
    std::string text = NLSString(label);
    CompoundString str(text.c_str());
    Pixel red = 0;
    XrmValue from{unsigned(sizeof "Red"), const_cast<XPointer>("Red")}, to{sizeof red,
                                                                          XPointer(&red)};
    XtConvertAndStore(parent, XmRString, &from, XmRPixel, &to);
    args.add(XmNlabelString, static_cast<XmString>(str))
        .add(XmNselectColor, red)
        .add(XmNtraversalOn, False);
    Widget w = gadget ? XmCreateToggleButtonGadget(parent, const_cast<char*>(text.c_str()),
                                                   args.data(), args.size())
                      : XmCreateToggleButton(parent, const_cast<char*>(text.c_str()),
                                             args.data(), args.size());
    XtManageChild(w);
    Tagged* t = tag(s, n);
    XtAddCallback(w, XmNvalueChangedCallback, mode_changed, t);
    XtAddCallback(w, XmNdestroyCallback, free_tag, t);
    return w;
}

void build(PrinterSearchState* s)
{
    // The whole window is laid out on a 40-position grid in a 450 by 210 form. The search-by label
    // and mode frame take columns 28 to 39, and the prompt and input frame take columns 1 to 27.
    Widget form = XtVaCreateManagedWidget("main_window", xmFormWidgetClass, s->shell,
                                          XmNfractionBase, 40, XmNwidth, 450, XmNheight, 210,
                                          XmNautoUnmanage, False,
                                          nullptr);
    std::string prompt = NLSString(msg::QVEnterPrinterHostName);
    ResourceArgs pa;
    CompoundString ps(prompt.c_str());
    at(pa, 1, 6, 1, 27)
        .add(XmNlabelString, static_cast<XmString>(ps))
        .add(XmNalignment, XmALIGNMENT_BEGINNING);
    s->prompt = XmCreateLabel(form, const_cast<char*>(prompt.c_str()), pa.data(), pa.size());
    XtManageChild(s->prompt);

    std::string by = NLSString(msg::QVSearchBy);
    ResourceArgs ba;
    CompoundString bs(by.c_str());
    at(ba, 1, 6, 28, 39).add(XmNlabelString, static_cast<XmString>(bs));
    XtManageChild(XmCreateLabelGadget(form, const_cast<char*>(by.c_str()), ba.data(), ba.size()));

    Widget modes = frame(form, 6, 24, 28, 39);
    Widget rb = XmCreateRadioBox(modes, const_cast<char*>("rb"), nullptr, 0);
    XtManageChild(rb);
    // Radio buttons 1 to 3, in a radio box, so choosing one unsets the others and mode_changed
    // runs for both.
    toggle(rb, msg::QVByHostName, s, 1, true, ResourceArgs());
    toggle(rb, msg::QVByNickName, s, 2, true, ResourceArgs());
    toggle(rb, msg::QVByIPAddress, s, 3, true, ResourceArgs());

    Widget input = frame(form, 6, 24, 1, 27);
    s->addressForm = XtVaCreateManagedWidget("search_rowcol", xmFormWidgetClass, input,
                                             XmNfractionBase, 20, nullptr);
    ResourceArgs fa;
    at(fa, 0, 8, 0, 20);
    // The key is kept in a 208-byte buffer: longer input is refused.
    s->addressField = text_field(s->addressForm, 207, fa);
    XtVaSetValues(s->addressForm, XmNinitialFocus, s->addressField, nullptr);
    ResourceArgs pb, gb;
    at(pb, 9, 14, 0, 17);
    at(gb, 14, 19, 0, 17);
    // Check boxes 4 and 5 sit under the address field, in the input form's base of 20.
    s->panelBox = toggle(s->addressForm, msg::QVDisplayRemoteOpPanel, s, 4, false, pb);
    s->graphicsBox = toggle(s->addressForm, msg::QVDisplayPrinterGraphics, s, 5, false, gb);

    ResourceArgs sa, ca;
    at(sa, 27, 37, 6, 11);
    at(ca, 27, 37, 17, 22);
    s->search = picture_button(form, "Search", "search_idle", msg::QVStartSearch, sa);
    s->cancel = picture_button(form, "Cancle", "search_cancel_red", msg::QVCancelSearch, ca);
    XtAddCallback(s->search, XmNactivateCallback, start_search, s);
    XtAddCallback(s->cancel, XmNactivateCallback, close_find, s);
    // These two Tagged values serve both the hover handler and the destroy callback, and are freed
    // with their buttons.
    Tagged* st = tag(s, 1);
    Tagged* ct = tag(s, 2);
    XtAddCallback(s->search, XmNdestroyCallback, free_tag, st);
    XtAddCallback(s->cancel, XmNdestroyCallback, free_tag, ct);
    // Enter, leave and button presses all reach the same handler, which tells them apart by event
    // type.
    EventMask hover = EnterWindowMask | LeaveWindowMask | ButtonPressMask;
    XtAddEventHandler(s->search, hover, False, button_hover, st);
    XtAddEventHandler(s->cancel, hover, False, button_hover, ct);

    Widget portFrame = frame(form, 25, 38, 28, 39);
    Widget portForm = XtVaCreateManagedWidget("main_window", xmFormWidgetClass, portFrame,
                                              XmNfractionBase, 10, nullptr);
    ResourceArgs la, pic;
    at(la, 2, 5, 0, 10);
    s->portLabel = XmCreateLabelGadget(portForm, const_cast<char*>("Port# 1"), la.data(),
                                       la.size());
    XtManageChild(s->portLabel);
    at(pic, 5, 10, 0, 10);
    // Without the gray picture, the port label widget keeps its default label.
    if (Pixmap p = picture(portForm, "search_port_gray"))
        pic.add(XmNlabelType, XmPIXMAP).add(XmNlabelPixmap, p);
    s->portPicture = XmCreateLabel(portForm, const_cast<char*>("pic"), pic.data(), pic.size());
    XtManageChild(s->portPicture);
    XtAddEventHandler(s->portPicture, hover, False, port_event, s);
}

}  // namespace

// Opens a new Find Printer window on every call. The dialog shell is parented on the nearest
// window-manager shell above the activating widget, or on the main shell when there is none. Its
// minimum and maximum sizes equal 450 by 210, so it cannot be resized.
void PrinterSearchCallback(Widget activated)
{
    // A failed allocation ends the program.
    auto* s = new (std::nothrow) PrinterSearchState;
    if (!s) {
        std::printf("Cannot allocate memory in PrinterSearchCallback function.\n");
        std::fflush(stdout);
        ProgramExit(-1);
    }
    Widget parent = activated;
    while (parent && !XtIsWMShell(parent))
        parent = XtParent(parent);
    if (!parent)
        parent = get_main_shell();
    s->shell = XtVaCreatePopupShell(
        "popup", xmDialogShellWidgetClass, parent, XmNtitle, "Find Printer", XmNx, 200, XmNy,
        290, XmNwidth, 450, XmNheight, 210, XmNminWidth, 450, XmNmaxWidth, 450, XmNminHeight, 210,
        XmNmaxHeight, 210, XmNallowShellResize, False, XmNdeleteResponse, XmDESTROY, nullptr);
    // Registered before build, so the state is freed however the shell is destroyed.
    XtAddCallback(s->shell, XmNdestroyCallback, free_state, s);
    build(s);
    XtPopup(s->shell, XtGrabNone);
}

// Another entry point into the same window, passing the activating widget through.
void open_find_printer(Widget widget)
{
    PrinterSearchCallback(widget);
}
