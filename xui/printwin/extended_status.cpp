// The extended status window of a printer: its model name and the long
// descriptions of its error (and, for two model classes, information)
// entries, refilled when the status changes; with the printer's graphical
// window open its Status tab page holds the lists instead.
#include "xui/printwin/extended_status.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include "model/gengui.h"
#include "model/nodes.h"
#include "model/printer_records.h"
#include "model/status.h"
#include "runtime/nls.h"
#include "runtime/nls_names.h"
#include "xui/front_end.h"
#include "xui/printwin/printer_window.h"
#include "xui/printwin/printwin_pages.h"
#include "xui/shell/compound_string.h"
#include "xui/shell/cursors.h"
#include "xui/shell/icon_window.h"
#include "xui/shell/labels.h"
#include "xui/shell/main_window.h"
#include "xui/shell/pictures.h"
#include "xui/shell/resource_args.h"
#include "xui/shell/screen_text.h"

namespace {

// Printers numbered 100 or more have no Status tab page lookup.
constexpr int kTabSlots = 100;    // printer windows' tab records by printer number
// Index of the Status tab, combined with the printer number when showTab is called.
constexpr int kStatusTab = 2;     // the third tab

// The extended status windows open now, one per printer at most.
struct ExtWindow {
    PrinterNode* printer;
    Widget shell;
};
// An entry is added in open_window and removed in closeExtendedStatusWindow.
std::vector<ExtWindow> windows;

// A null status gives null for every word.
Widget word(const StatusNode* status, ExtStatusWord w)
{
    return status ? static_cast<Widget>(status->words[w]) : nullptr;
}

// status must not be null.
void set_word(StatusNode* status, ExtStatusWord w, Widget widget)
{
    status->words[w] = widget;
}

// The Status tab page of the printer's graphical window, or null.
Widget status_page(const PrinterNode* p)
{
    return p->number < uint32_t(kTabSlots) ? status_tab_page(int(p->number)) : nullptr;
}

// Walks up the parents to the nearest shell; null gives null.
Widget shell_of(Widget w)
{
    while (w && !XtIsShell(w))
        w = XtParent(w);
    return w;
}

std::vector<ExtWindow>::iterator find_window(const PrinterNode* p)
{
    return std::find_if(windows.begin(), windows.end(),
                        [p](const ExtWindow& w) { return w.printer == p; });
}

// After XtPopup, a realized shell is also mapped and raised so it comes up above other windows.
void raise_shell(Widget shell)
{
    if (!shell)
        return;
    XtPopup(shell, XtGrabNone);
    if (XtIsRealized(shell)) {
        XMapWindow(XtDisplay(shell), XtWindow(shell));
        XRaiseWindow(XtDisplay(shell), XtWindow(shell));
    }
}

// The window (or the Status tab) that already holds the words comes up.
void raise_held(PrinterNode* p, Widget held)
{
    // When the words belong to the Status tab page, that page's shell comes up and showTab selects
    // the tab. The client data packs number*256+2: printer 5 gives 1282.
    Widget page = status_page(p);
    if (page && page == held) {
        raise_shell(shell_of(page));
        showTab(page, reinterpret_cast<XtPointer>(XtArgVal(p->number * 256 + kStatusTab)),
                nullptr, nullptr);
        return;
    }
    raise_shell(shell_of(held));
}

// Passes the widget, so the close clears the words only if they still belong to this window.
void exit_pressed(Widget widget, XtPointer printer, XtPointer)
{
    closeExtendedStatusWindow(widget, static_cast<NodePtr*>(printer), nullptr);
}

void form_destroyed(Widget widget, XtPointer printer, XtPointer)
{
    closeExtendedStatusWindow(widget, static_cast<NodePtr*>(printer), nullptr);
}

// args is extended with the list settings before creation. Any selection is cleared again at once,
// so a clicked line does not stay selected.
Widget make_list(Widget form, const char* name, NodePtr* printer, ResourceArgs& args)
{
    args.add(XmNselectionPolicy, XmSINGLE_SELECT).add(XmNlistSizePolicy, XmCONSTANT);
    Widget list = XmCreateScrolledList(form, const_cast<char*>(name), args.data(), args.size());
    XtAddCallback(list, XmNsingleSelectionCallback, clearListSelection, printer);
    return list;
}

// A negative severity is shown with the picture for severity 0. The icon window is stored as a
// word only if the picture loaded.
void set_icon(Widget shell, StatusNode* status, const PrinterNode* p)
{
    uint16_t model = p->info->model_class;
    int severity = status_severity(status);
    const char* dir = get_printer_type_dir(model);
    const char* name = get_printer_type_picture(model, severity > 0 ? severity : 0);
    int height = 0, width = 0;
    Pixmap picture = dir && name ? picture_pixmap(shell, dir, name, &height, &width) : 0;
    if (picture)
        set_word(status, EXT_STATUS_ICON, set_icon_window(shell, nullptr, picture, height, width));
}

void open_window(NodePtr* printer, PrinterNode* p, StatusNode* status)
{
    // The watch cursor covers the scrolled window while the window is built, and it is removed at
    // the end.
    Widget sw = get_scrolled_window();
    if (sw)
        define_cursor(sw, CURSOR_WATCH);
    int model = p->info->model_class;
    // With the information list the window is 670 by 430 with two lists side by side; otherwise it
    // is 400 by 400 with one list.
    bool two = has_information_list(model);
    std::string title = screen_title(get_printer_label(p)) + ':';
    if (char port = get_port_char(&p->info->address))
        title += ShownChar(port).value();
    ResourceArgs sa;
    add_screen_title(sa, title);
    sa.add(XmNdeleteResponse, XmDESTROY).add(XmNborderWidth, 0).add(XmNuserData, 0);
    // The shell's parent is the scrolled window, or the application shell when there is none.
    Widget shell = XtCreatePopupShell(title.c_str(), vendorShellWidgetClass,
                                      sw ? sw : get_application_shell(), sa.data(), sa.size());
    // The shell word is set before the lists exist, because fillExtendedStatusLists does nothing
    // without it.
    set_word(status, EXT_STATUS_SHELL, shell);
    windows.push_back({p, shell});

    ResourceArgs fa;
    fa.add(XmNborderWidth, 2).add(XmNmarginWidth, 2).add(XmNmarginHeight, 2)
        .add(XmNwidth, two ? 670 : 400).add(XmNheight, two ? 430 : 400)
        .add(XmNshadowThickness, 5).add(XmNshadowType, XmSHADOW_ETCHED_OUT)
        .add(XmNfractionBase, 100);
    Widget form = XmCreateForm(shell, const_cast<char*>(title.c_str()), fa.data(), fa.size());
    // With XmDESTROY, a window-manager close destroys the form too, and this callback then runs
    // the same close as Exit.
    XtAddCallback(form, XmNdestroyCallback, form_destroyed, printer);
    set_icon(shell, status, p);

    CompoundString exit_text(NLSText(msg::GENExit));
    ResourceArgs ea;
    ea.add(XmNlabelString, static_cast<XmString>(exit_text))
        .add(XmNleftAttachment, XmATTACH_POSITION).add(XmNleftPosition, 50)
        .add(XmNbottomAttachment, XmATTACH_FORM).add(XmNbottomOffset, 40);
    Widget exit = XmCreatePushButton(form, const_cast<char*>("Exit"), ea.data(), ea.size());
    XtAddCallback(exit, XmNactivateCallback, exit_pressed, printer);
    XtManageChild(exit);
    Dimension width = 0;
    XtVaGetValues(exit, XmNwidth, &width, nullptr);
    // The left edge is at 50%, then shifted left by half the button's width to centre it: a width
    // of 80 gives an offset of -40. The width is read after managing, once the label has set it.
    XtVaSetValues(exit, XmNleftOffset, -int(width) / 2, nullptr);

    ResourceArgs la;
    la.add(XmNleftAttachment, XmATTACH_FORM).add(XmNleftOffset, 10)
        .add(XmNbottomAttachment, XmATTACH_FORM).add(XmNbottomOffset, 12);
    set_word(status, EXT_STATUS_MODEL_LABEL,
             createLabel(form, screen_title(get_printer_model(p)).c_str(), 0,
                         XmALIGNMENT_BEGINNING, la.data(), la.size()));

    ResourceArgs ha;
    ha.add(XmNtopAttachment, XmATTACH_FORM).add(XmNtopOffset, 10);
    // The heading covers the left half when there are two lists; otherwise it spans positions 35
    // to 90.
    if (two)
        ha.add(XmNleftAttachment, XmATTACH_FORM).add(XmNleftOffset, 10)
            .add(XmNrightAttachment, XmATTACH_POSITION).add(XmNrightPosition, 50)
            .add(XmNrightOffset, 10);
    else
        ha.add(XmNleftAttachment, XmATTACH_POSITION).add(XmNleftPosition, 35)
            .add(XmNrightAttachment, XmATTACH_POSITION).add(XmNrightPosition, 90);
    Widget heading = createLabel(form, NLSText(msg::STAExtStatusInformation), 0,
                                 XmALIGNMENT_CENTER, ha.data(), ha.size());
    if (two) {
        ResourceArgs ia;
        ia.add(XmNtopAttachment, XmATTACH_FORM).add(XmNtopOffset, 10)
            .add(XmNrightAttachment, XmATTACH_FORM).add(XmNrightOffset, 10)
            .add(XmNleftAttachment, XmATTACH_POSITION).add(XmNleftPosition, 50)
            .add(XmNleftOffset, 10);
        createLabel(form, NLSText(msg::STAInfoStatusInformation), 0, XmALIGNMENT_CENTER,
                    ia.data(), ia.size());
    }

    ResourceArgs xa;
    xa.add(XmNtopAttachment, XmATTACH_WIDGET).add(XmNtopWidget, heading).add(XmNtopOffset, 10)
        .add(XmNleftAttachment, XmATTACH_FORM).add(XmNleftOffset, 10)
        .add(XmNrightAttachment, XmATTACH_POSITION).add(XmNrightPosition, two ? 50 : 100)
        .add(XmNrightOffset, two ? 5 : 10).add(XmNbottomAttachment, XmATTACH_WIDGET)
        .add(XmNbottomWidget, exit).add(XmNbottomOffset, 10);
    // The error list fills the left half in the two-list layout, or the full width otherwise. It
    // stretches between the heading and the Exit button.
    Widget errors = make_list(form, "ext list", printer, xa);
    set_word(status, EXT_STATUS_ERROR_LIST, errors);
    Widget info = nullptr;
    if (two) {
        ResourceArgs ia;
        ia.add(XmNtopAttachment, XmATTACH_WIDGET).add(XmNtopWidget, heading)
            .add(XmNtopOffset, 10).add(XmNbottomAttachment, XmATTACH_WIDGET)
            .add(XmNbottomWidget, exit).add(XmNbottomOffset, 10)
            .add(XmNrightAttachment, XmATTACH_FORM).add(XmNrightOffset, 10)
            .add(XmNleftAttachment, XmATTACH_POSITION).add(XmNleftPosition, 50)
            .add(XmNleftOffset, 5);
        info = make_list(form, "info list", printer, ia);
        XtManageChild(info);
    }
    // Stored as null when there is one list, so refill skips it.
    set_word(status, EXT_STATUS_INFO_LIST, info);
    XtManageChild(errors);
    // The lists are filled before the form is managed and popped up, so the window first appears
    // with its entries.
    fillExtendedStatusLists(printer);
    XtManageChild(form);
    XtPopup(shell, XtGrabNone);
    if (sw)
        undefine_cursor(sw);
}

// A null list is skipped. Otherwise every item is replaced by the new texts, in order.
void refill(Widget list, const std::vector<std::string>& items)
{
    if (!list)
        return;
    XmListDeleteAllItems(list);
    for (const std::string& text : items) {
        CompoundString item(screen_line(OutsideText(text)).c_str());
        XmListAddItemUnselected(list, item, 0);
    }
}

}  // namespace

// No window opens without a StatusNode or printer info. If a shell word is already set, that
// window or Status tab comes up instead of a second window.
void createExtStatus(Widget, NodePtr* printer)
{
    PrinterNode* p = printer_of(printer);
    StatusNode* status = get_status_node(p);
    if (!status || !p->info)
        return;
    if (Widget held = word(status, EXT_STATUS_SHELL)) {
        raise_held(p, held);
        return;
    }
    open_window(printer, p, status);
}

// Does nothing unless a window or Status page holds the words. It refreshes both lists and the
// model label from the printer's current status.
void fillExtendedStatusLists(NodePtr* printer)
{
    PrinterNode* p = printer_of(printer);
    StatusNode* status = get_status_node(p);
    if (!word(status, EXT_STATUS_SHELL))
        return;
    ExtStatusTexts texts = extended_status_texts(p);
    refill(word(status, EXT_STATUS_ERROR_LIST), texts.errors);
    refill(word(status, EXT_STATUS_INFO_LIST), texts.information);
    if (Widget label = word(status, EXT_STATUS_MODEL_LABEL)) {
        XmString text = make_compound_string(screen_title(get_printer_model(p)).c_str());
        setLabelText(label, text);
        XmStringFree(text);
    }
}

void clearListSelection(Widget list, XtPointer, XtPointer)
{
    XmListDeselectAllItems(list);
}

// Closes the printer's extended status window. From the window itself
// (its Exit button or its destruction: widget set) the StatusNode's words
// are cleared only when they still belong to that window; from the rest of
// the system (widget null) the window goes and the words are cleared, also
// when the Status tab page holds them.
void closeExtendedStatusWindow(void* widget, NodePtr* printer, void*)
{
    // own is this printer's entry in windows, if one is open; it is removed whatever happens next.
    PrinterNode* p = printer_of(printer);
    StatusNode* status = get_status_node(p);
    if (!p)
        return;
    Widget own = nullptr;
    auto it = find_window(p);
    if (it != windows.end()) {
        own = it->shell;
        windows.erase(it);
    }
    // caller is null when widget is null.
    Widget caller = shell_of(static_cast<Widget>(widget));
    Widget held = word(status, EXT_STATUS_SHELL);
    // The words are cleared in three cases: the call comes from outside the window, or they belong
    // to this printer's window, or to the window the caller sits in.
    bool clear = status && (widget == nullptr || (own && held == own) || (caller && held == caller));
    if (clear) {
        // Every word whose index runs from EXT_STATUS_SHELL to EXT_STATUS_MODEL_LABEL is cleared.
        for (int w = EXT_STATUS_SHELL; w <= EXT_STATUS_MODEL_LABEL; ++w)
            status->words[w] = nullptr;
    } else if (status && own) {
        // The Status page holds the lists now; the icon and the model label
        // were this window's own and go with it.
        status->words[EXT_STATUS_ICON] = nullptr;
        status->words[EXT_STATUS_MODEL_LABEL] = nullptr;
    }
    // When the close comes from form_destroyed during the shell's own destruction, being_destroyed
    // is set and the shell is not destroyed a second time.
    if (own && !own->core.being_destroyed)
        XtDestroyWidget(own);
}
