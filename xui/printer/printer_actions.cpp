// confirmPrinterAction, its question dialogs and the removal of a printer.
#include "xui/printer/printer_actions.h"

#include <cstdint>
#include <cstdio>
#include <unistd.h>

#include <Xm/MessageB.h>
#include <Xm/MwmUtil.h>
#include <Xm/Xm.h>

#include "client/qvapi.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_load.h"
#include "model/printer_records.h"
#include "model/printer_selection.h"
#include "model/status.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "xui/printer/menu_actions.h"
#include "xui/printer/printer_rows.h"
#include "xui/printer/row_popup.h"
#include "xui/printer/window_events.h"
#include "xui/printwin/printer_window.h"
#include "xui/printwin/printwin_pages.h"
#include "xui/shell/compound_string.h"
#include "xui/shell/cursors.h"
#include "xui/shell/dialogs.h"
#include "xui/shell/event_loop.h"
#include "xui/shell/main_window.h"
#include "xui/shell/message_window.h"
#include "xui/shell/resource_args.h"

namespace {

// Without adapter info the port shown in the question is '1'.
char port_of(const PrinterNode* p)
{
    return p->info ? get_port_char(&p->info->address) : '1';
}

// These five ids are the ones printer_question_text has a text for: 13 is removal, the others
// become a server request in send_request.
bool has_question(int id)
{
    return id == 13 || id == 32 || id == 34 || id == 36 || id == 38;
}

void not_privileged()
{
    NLSShow(msg::GENXNotPrivileged, MESSAGE_INFO, "CAST", nullptr);
}

// Sends the request that the question of id asked about.
void send_request(int id, PrinterNode* p)
{
    // Id 13 never reaches here, since question_ok schedules a removal instead. Lock and unlock
    // share one callback, and each request carries the printer's number as its callback data.
    const AdapterAddress* address = &p->info->address;
    intptr_t number = intptr_t(p->number);
    switch (id) {
    case 32: qv_reset_adapter(address, resetAdapterCallback, number); break;
    case 34: qv_reset_printer(address, resetPrinterCallback, number); break;
    case 36: qv_lock_panel(address, lockPanelCallback, number); break;
    case 38: qv_unlock_panel(address, lockPanelCallback, number); break;
    default: break;
    }
}

void removal_due(XtPointer data, XtIntervalId*)
{
    // The number travels in the time-out's pointer as an integer, not as an address, so no record
    // has to outlive the wait.
    removePrinterConfirmed(uint32_t(reinterpret_cast<uintptr_t>(data)));
}

// A confirmed removal runs from a time-out, outside the dispatch of the
// answer: the windows it closes are destroyed at once there, so their own
// closing runs while the registrations are the removal's to undo, and no
// window of the printer outlives its record.
void schedule_removal(uint32_t number)
{
    // A zero interval runs removal_due on the next turn of the event loop, after the answer's
    // callback has returned.
    add_timeout(0, removal_due, reinterpret_cast<XtPointer>(uintptr_t(number)));
}

void question_ok(Widget dialog, XtPointer data, XtPointer)
{
    // The printer's number comes from the callback data, and the question's id from the dialog's
    // XmNuserData, both set by ask.
    uint32_t number = uint32_t(reinterpret_cast<uintptr_t>(data));
    XtPointer user = nullptr;
    XtVaGetValues(dialog, XmNuserData, &user, nullptr);
    int id = static_cast<int>(reinterpret_cast<intptr_t>(user));
    // The dialog goes before any action, and the printer is looked up again by number because it
    // may have left the list while the question was open.
    destroy_dialog_callback(dialog, nullptr, nullptr);
    NodePtr* row = find_printer_row(number, allPrinters());
    PrinterNode* p = printer_of(row);
    if (!p || !p->info)
        return;
    // Privilege is checked a second time at the answer, the same check confirmPrinterAction made
    // before asking.
    if (!menu_id_allowed(id)) {
        not_privileged();
        return;
    }
    if (id == 13)
        schedule_removal(number);
    else if (has_question(id))
        send_request(id, p);
    else
        std::printf("MenuButton: %d.\n", id);
    pumpServerEvents(10);
}

// Only the OK and Cancel callbacks end the dialog: with XmNautoUnmanage off, both destroy it
// themselves.
void ask(int id, const PrinterNode* p)
{
    char* text = printer_question_text(id, get_printer_label(p), port_of(p));
    char* ok = NLSFormat(msg::GENOk);
    char* cancel = NLSFormat(msg::GENCancel);
    CompoundString message(text), okLabel(ok), cancelLabel(cancel);
    NLSFree(text);
    NLSFree(ok);
    NLSFree(cancel);
    ResourceArgs args;
    args.add(XmNtitle, " ")
        .add(XmNmessageString, static_cast<XmString>(message))
        .add(XmNmessageAlignment, XmALIGNMENT_CENTER)
        .add(XmNokLabelString, static_cast<XmString>(okLabel))
        .add(XmNcancelLabelString, static_cast<XmString>(cancelLabel))
        .add(XmNautoUnmanage, False)
        .add(XmNdialogStyle, XmDIALOG_PRIMARY_APPLICATION_MODAL)
        .add(XmNmwmFunctions, MWM_FUNC_RESIZE | MWM_FUNC_MOVE)
        .add(XmNmwmDecorations, MWM_DECOR_BORDER | MWM_DECOR_RESIZEH | MWM_DECOR_TITLE)
        .add(XmNuserData, reinterpret_cast<XtPointer>(intptr_t(id)));
    Widget dialog = XmCreateQuestionDialog(get_scrolled_window(), const_cast<char*>("Question"),
                                           args.data(), args.size());
    // The question offers no help button.
    if (Widget help = XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON))
        XtUnmanageChild(help);
    XtAddCallback(dialog, XmNokCallback, question_ok,
                  reinterpret_cast<XtPointer>(uintptr_t(p->number)));
    XtAddCallback(dialog, XmNcancelCallback, destroy_dialog_callback, nullptr);
    XtManageChild(dialog);
    XtPopup(XtParent(dialog), XtGrabNone);
}

// The actions without question.
void act(int id, NodePtr* row, PrinterNode* p)
{
    switch (id) {
    // Ids 21 and 22 open the same settings window, with 100 and 1 as its third argument.
    case 21: detailedSettings(nullptr, row, 100); break;
    case 22: detailedSettings(nullptr, row, 1); break;
    case 23: refreshPrinter(p); break;
    case 25: createExtStatus(nullptr, row); break;
    case 27: open_printer_graphic(row); break;
    case 29: {
        // The status word is set only while the printer has a row, so the panel window is toggled
        // only then, using that row's panel button.
        StatusNode* status = get_status_node(p);
        if (status && status->words[0])
            toggle_panel_window_with(printer_panel_button(p), row, 100);
        break;
    }
    case 49: resourceManager(nullptr, row); break;
    case 51: quickSetup(nullptr, row); break;
    default: std::printf("MenuButton: %d.\n", id); break;
    }
}

}  // namespace

char* printer_question_text(int id, const OutsideText& raw_label, char raw_port)
{
    // The label and port come from the server, so they are passed in their shown forms. The
    // adapter-reset text (32) takes no port.
    ShownForm label = raw_label.terminal();
    ShownChar port(raw_port);
    switch (id) {
    case 13: return NLSFormat(msg::QVRemoveThePrinter, label, port);
    case 32: return NLSFormat(msg::QVResetTheAdapter, label);
    case 34: return NLSFormat(msg::QVResetThePrinter, label, port);
    case 36: return NLSFormat(msg::QVLockThePanel, label, port);
    case 38: return NLSFormat(msg::QVUnlockThePanel, label, port);
    default: return nullptr;
    }
}

void confirmPrinterAction(int id, uint32_t number)
{
    // A number of 0 stands for the current printer, which is how act_on_current_printer calls
    // this.
    if (number == 0)
        number = current_printer_id();
    NodePtr* row = find_printer_row(number, allPrinters());
    PrinterNode* p = printer_of(row);
    // The checks run in this order: a missing printer or missing adapter info first, then
    // privilege, then whether the action needs a question.
    if (!p || !p->info)
        NLSShow(msg::QVNoPrinterInfo, MESSAGE_INFO, "CAST", nullptr);
    else if (!menu_id_allowed(id))
        not_privileged();
    else if (has_question(id))
        ask(id, p);
    else
        act(id, row, p);
    pumpServerEvents(10);
}

void removePrinterConfirmed(uint32_t number)
{
    // Nothing is removed before the printer list has been drawn, or for number 0.
    if (!printerListDrawn() || number == 0)
        return;
    Widget area = get_scrolled_window();
    // The watch cursor stays on the list until the removal ends, on every path.
    define_cursor(area, CURSOR_WATCH);
    NodePtr* row = find_printer_row(number, allPrinters());
    PrinterNode* p = printer_of(row);
    if (!p) {
        undefine_cursor(area);
        return;
    }
    // The windows close as if the panel were not registered (their closing
    // undoes nothing): the removal undoes the registration once.
    PanelNode* panel = get_panel_node(p);
    // The registration flag is saved and cleared so that closing the windows undoes nothing. It is
    // put back before removePrinter so that the removal undoes the registration exactly once.
    unsigned char registered = panel ? panel->registered : 0;
    if (panel)
        panel->registered = 0;
    FullGuiNode* gui = get_full_gui_node(p);
    // Each window is closed only if it is open: the printer window when it has a board, the panel
    // when it is on screen, and the two status windows when their status words are set.
    if (gui && gui->board)
        DispatchPrinterWindowEvent(row, PrinterWindowEvent::ClosePrinterWindow);
    if (panel && panel->open_on_screen)
        DispatchPrinterWindowEvent(row, PrinterWindowEvent::DestroyPanel);
    StatusNode* status = get_status_node(p);
    if (status && status->words[0])
        DispatchPrinterWindowEvent(row, PrinterWindowEvent::ClosePrinterStatus);
    if (status && status->words[1])
        DispatchPrinterWindowEvent(row, PrinterWindowEvent::CloseExtendedStatus);
    if (panel)
        panel->registered = registered;
    removePrinter(p);
    // The events the removal raised are handled here, then a one-second pause follows before the
    // watch cursor is removed.
    drainEvents();
    sleep(1);
    undefine_cursor(area);
}

void act_on_current_printer(int id)
{
    confirmPrinterAction(id, 0);
}
