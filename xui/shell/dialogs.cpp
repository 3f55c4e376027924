// Error, question, working, shared error and "Contacting" dialogs.
#include "xui/shell/dialogs.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include <Xm/DialogS.h>
#include <Xm/MessageB.h>
#include <Xm/MwmUtil.h>
#include <Xm/Xm.h>

#include "model/nodes.h"
#include "runtime/command_table.h"
#include "runtime/nls.h"
#include "runtime/program_exit.h"
#include "runtime/stubs.h"
#include "xui/printer/menu_dispatch.h"
#include "xui/shell/compound_string.h"
#include "xui/shell/event_loop.h"
#include "xui/shell/main_window.h"
#include "xui/shell/message_window.h"
#include "xui/shell/resource_args.h"

namespace {

// 1 from the moment open_error_dialog starts until the OK of an error dialog; show_error_box
// queues errors while it is set.
unsigned char errorOpen = 0;
// Texts of errors that came while an error dialog was open; each OK opens the oldest one, so they
// show one at a time in arrival order.
std::deque<std::string> keptErrors;
// Each pointer holds the one dialog of its kind, or null when none is up; the close functions set
// it back to null.
Widget workingDialog = nullptr;
Widget sharedErrorDialog = nullptr;
Widget contactingDialog = nullptr;

// A catalog text as a compound string.
XmString message_string(int number)
{
    // The catalog text is freed once the compound string is made from it.
    char* text = NLSFormat(number);
    XmString s = make_compound_string(text);
    NLSFree(text);
    return s;
}

void unmanage_child(Widget box, unsigned char child)
{
    // A child the box does not have gives null and is passed over.
    if (Widget w = XmMessageBoxGetChild(box, child))
        XtUnmanageChild(w);
}

// What the message dialogs share: title " ", the message centred, no
// unmanaging by themselves, primary-application modal; the question and
// error dialogs offer the window manager only move and resize.
ResourceArgs modal_args(XmString message, bool move_resize_only)
{
    ResourceArgs args;
    args.add(XmNtitle, " ")
        .add(XmNmessageAlignment, XmALIGNMENT_CENTER)
        .add(XmNmessageString, message)
        .add(XmNautoUnmanage, False)
        .add(XmNdialogStyle, XmDIALOG_PRIMARY_APPLICATION_MODAL);
    // The window manager then offers only move and resize, with border, resize handles and title
    // as the only decorations.
    if (move_resize_only)
        args.add(XmNmwmFunctions, MWM_FUNC_RESIZE | MWM_FUNC_MOVE)
            .add(XmNmwmDecorations, MWM_DECOR_BORDER | MWM_DECOR_RESIZEH | MWM_DECOR_TITLE);
    return args;
}

void pop_up(Widget dialog)
{
    XtManageChild(dialog);
    // The shell is popped up with no Xt grab; the dialog style given at creation makes it modal.
    XtPopup(XtParent(dialog), XtGrabNone);
}

void question_ok(Widget w, XtPointer, XtPointer)
{
    // The dialog is destroyed first; menuDispatch then gets the forward step as its client data,
    // as a menu item gives it.
    destroy_dialog_callback(w, nullptr, nullptr);
    menuDispatch(w, reinterpret_cast<XtPointer>(intptr_t(MENU_FORWARD)), nullptr);
}

void question_back(Widget w, XtPointer, XtPointer)
{
    destroy_dialog_callback(w, nullptr, nullptr);
    menuDispatch(w, reinterpret_cast<XtPointer>(intptr_t(MENU_BACK)), nullptr);
}

// Declared ahead because error_ok opens the next kept error.
void open_error_dialog(const char* text);

void error_ok(Widget w, XtPointer, XtPointer)
{
    destroy_dialog_callback(w, nullptr, nullptr);
    // Cleared before the next kept error opens, and open_error_dialog sets it again, so the flag
    // stays 1 while the queue drains.
    errorOpen = 0;
    if (!keptErrors.empty()) {
        // Copied out before pop_front, since the popped string's storage would go with it.
        std::string next = keptErrors.front();
        keptErrors.pop_front();
        open_error_dialog(next.c_str());
    }
}

void open_error_dialog(const char* text)
{
    errorOpen = 1;
    XmString ok = message_string(msg::GENOk);
    XmString message = make_compound_string(text);
    ResourceArgs args = modal_args(message, true);
    args.add(XmNokLabelString, ok);
    Widget dialog = XmCreateErrorDialog(get_scrolled_window(), const_cast<char*>("ErrorD"),
                                        args.data(), args.size());
    // Freed right after creation: the dialog holds its own copies of its label and message.
    XmStringFree(ok);
    XmStringFree(message);
    unmanage_child(dialog, XmDIALOG_CANCEL_BUTTON);
    unmanage_child(dialog, XmDIALOG_HELP_BUTTON);
    XtAddCallback(dialog, XmNokCallback, error_ok, nullptr);
    pop_up(dialog);
}

void close_shared_error_dialog(Widget w, XtPointer, XtPointer)
{
    destroy_dialog_callback(w, nullptr, nullptr);
    sharedErrorDialog = nullptr;
}

}  // namespace

void destroy_dialog_callback(Widget widget, XtPointer, XtPointer)
{
    // The dialog's shell goes with it: an empty dialog shell is never reused.
    Widget shell = XtParent(widget);
    // Destroying the dialog shell takes the message box with it, as its child.
    XtDestroyWidget(shell != nullptr && XmIsDialogShell(shell) ? shell : widget);
}

void quit_callback(Widget, XtPointer, XtPointer)
{
    ProgramExit(0);
}

void show_message_node(MessageNode* message, int)
{
    if (message == nullptr)
        return;
    // The node keeps the resolved text, and each branch below reads it from there.
    message->text = NLSResolve(message->text, 1);
    switch (message->kind) {
    case MESSAGE_ERROR: show_error_box(message); break;
    case MESSAGE_CONFIRM:
    case MESSAGE_QUESTION: show_question_dialog(message); break;
    // An information message opens no dialog; it only adds a line to the message window.
    case MESSAGE_INFO: append_message(message->text); break;
    default: break;
    }
}

void show_question_dialog(MessageNode* message)
{
    XmString ok = message_string(msg::GENOk);
    XmString cancel =
        message_string(message->kind == MESSAGE_CONFIRM ? msg::GENExit : msg::GENCancel);
    XmString text = make_compound_string(message->text);
    ResourceArgs args = modal_args(text, true);
    args.add(XmNcancelLabelString, cancel).add(XmNokLabelString, ok);
    Widget dialog = XmCreateQuestionDialog(get_scrolled_window(), const_cast<char*>("Question"),
                                           args.data(), args.size());
    XmStringFree(ok);
    XmStringFree(cancel);
    XmStringFree(text);
    unmanage_child(dialog, XmDIALOG_HELP_BUTTON);
    XtAddCallback(dialog, XmNokCallback, question_ok, nullptr);
    if (message->kind == MESSAGE_CONFIRM)
        XtAddCallback(dialog, XmNcancelCallback, quit_callback, nullptr);
    else
        XtAddCallback(dialog, XmNcancelCallback, question_back, nullptr);
    pop_up(dialog);
}

void show_error_box(MessageNode* message)
{
    // Errors wait only while one is open and the running command has full_manager set; otherwise
    // each error opens its own dialog at once.
    if (errorOpen && RunningCommand().full_manager) {
        // A null text is kept as an empty string, and the node's text is not released on this
        // path.
        keptErrors.push_back(message->text ? message->text : "");
        return;
    }
    open_error_dialog(message->text);
    // The text is released only after the dialog was built from it.
    StubReleaseText(message->text);
}

void show_working_dialog()
{
    // Only one working dialog exists: a second call while it is up does nothing.
    if (workingDialog != nullptr)
        return;
    XmString text = message_string(msg::GENWaiting);
    ResourceArgs args = modal_args(text, false);
    workingDialog = XmCreateWorkingDialog(get_scrolled_window(), const_cast<char*>("WorkingD"),
                                          args.data(), args.size());
    XmStringFree(text);
    unmanage_child(workingDialog, XmDIALOG_CANCEL_BUTTON);
    unmanage_child(workingDialog, XmDIALOG_HELP_BUTTON);
    unmanage_child(workingDialog, XmDIALOG_OK_BUTTON);
    XtManageChild(workingDialog);
    // Pending events are handled twice after managing and before the shell pops up.
    drainEvents();
    drainEvents();
    XtPopup(XtParent(workingDialog), XtGrabNone);
}

void close_working_dialog()
{
    if (workingDialog == nullptr)
        return;
    destroy_dialog_callback(workingDialog, nullptr, nullptr);
    workingDialog = nullptr;
}

void show_shared_error_dialog(Widget parent, const char* text)
{
    // Built once on first use and reused; later calls only replace its message, and its OK
    // destroys it and clears the pointer so the next call builds it again.
    if (sharedErrorDialog == nullptr) {
        XmString title = message_string(msg::GENXError);
        ResourceArgs args;
        args.add(XmNdialogTitle, title).add(XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
        sharedErrorDialog = XmCreateErrorDialog(parent, const_cast<char*>("errorDialog"),
                                                args.data(), args.size());
        XmStringFree(title);
        XtAddCallback(sharedErrorDialog, XmNokCallback, close_shared_error_dialog, nullptr);
        unmanage_child(sharedErrorDialog, XmDIALOG_CANCEL_BUTTON);
        unmanage_child(sharedErrorDialog, XmDIALOG_HELP_BUTTON);
    }
    const char* shown = text ? text : "";
    // XtVaTypedArg has Xt convert the C string to the message's compound string; the length counts
    // the closing null.
    XtVaSetValues(sharedErrorDialog, XtVaTypedArg, XmNmessageString, XmRString, shown,
                  (int)std::strlen(shown) + 1, nullptr);
    // An error dialog that is still shown only takes the new message.
    if (!XtIsManaged(sharedErrorDialog))
        XtManageChild(sharedErrorDialog);
}

void show_contacting_dialog()
{
    // Each call makes a new dialog, and contactingDialog keeps only the latest one.
    XmString text = message_string(msg::VNTCreatingDevice);
    ResourceArgs args;
    args.add(XmNtitle, "Contacting")
        .add(XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL)
        .add(XmNmessageString, text);
    // Unlike the other dialogs here, it is a child of the main shell.
    contactingDialog = XmCreateWorkingDialog(get_main_shell(), const_cast<char*>("working"),
                                             args.data(), args.size());
    XmStringFree(text);
    unmanage_child(contactingDialog, XmDIALOG_CANCEL_BUTTON);
    unmanage_child(contactingDialog, XmDIALOG_HELP_BUTTON);
    unmanage_child(contactingDialog, XmDIALOG_OK_BUTTON);
    unmanage_child(contactingDialog, XmDIALOG_SEPARATOR);
    // Events are handled before the dialog is managed and again after it, before the caller goes
    // on.
    drainEvents();
    XtManageChild(contactingDialog);
    drainEvents();
}

void close_contacting_dialog()
{
    if (contactingDialog == nullptr)
        return;
    // Cleared so that a second close does nothing.
    destroy_dialog_callback(contactingDialog, nullptr, nullptr);
    contactingDialog = nullptr;
}
