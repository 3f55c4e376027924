// The browser path dialog: the top-level shell borrowed as a small window
// with a prompt, an entry, "OK" and "Ignore", run modally by its own event
// loop; "OK" saves an existing file's path (a link's own path) and refuses
// anything else with a "File Error" dialog.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "runtime/nls.h"
#include "xui/shell/app_state.h"
#include "xui/shell/browser.h"
#include "xui/shell/compound_string.h"

namespace {

// The paths the entry accepts stop at 1023 characters (its XmNmaxLength). A longer path is refused
// as if it did not exist.
constexpr size_t kMaxEntry = 1023;  // the entry's buffer holds 1024 bytes

// done ends the event loop of ask_browser_path. It is set by Ignore, or by OK once the path is
// saved. state is only flipped and reported.
int done = 0;
int state = 0;

// The form's fractionBase is 40, so each position is in fortieths of the form; 1 to 39 leaves a
// one-fortieth margin.
void position(Widget w, int top, int bottom, int left, int right)
{
    XtVaSetValues(w, XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, top,
                  XmNbottomAttachment, XmATTACH_POSITION, XmNbottomPosition, bottom,
                  XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, left,
                  XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, right, nullptr);
}

// "File Error" under the OK button; OK only, or with Cancel and Help.
void file_error(Widget ok, const char* first, const char* path, const char* last, bool all)
{
    std::string text = std::string(first) + " " + path + " " + last;
    CompoundString title("File Error");
    CompoundString message(text.c_str());
    Widget dialog = XmCreateErrorDialog(ok, const_cast<char*>("msg"), nullptr, 0);
    XtVaSetValues(dialog, XmNdialogTitle, static_cast<XmString>(title), XmNmessageString,
                  static_cast<XmString>(message), nullptr);
    if (!all) {
        XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON));
        XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
    }
    XtManageChild(dialog);
}

}  // namespace

void toggle_browser_state() { state = !state; }

int browser_state() { return state; }

void close_browser_dialog(Widget, XtPointer, XtPointer) { done = 1; }

void save_browser_path(Widget ok, XtPointer entry, XtPointer)
{
    // The string from XmTextGetString is copied and freed at once; a null result reads as an empty
    // path.
    char* text = XmTextGetString(static_cast<Widget>(entry));
    std::string path = text ? text : "";
    XtFree(text);
    struct stat st;
    // lstat checks a symbolic link itself rather than its target. A missing or too-long path gets
    // the OK-only error dialog.
    if (path.size() > kMaxEntry || lstat(path.c_str(), &st) != 0) {
        file_error(ok, "Sorry! File: ", path.c_str(), "\ndoes not exist.", false);
        return;
    }
    // A link's own path is accepted as well as a regular file. Directories, devices and the like
    // get the dialog with all three buttons.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        file_error(ok, "Sorry! The file: ", path.c_str(), "\nis not a regular file.", true);
        return;
    }
    // On a write failure, the error and the setting file's path go to the standard streams. done
    // stays 0, so the dialog stays up for another try.
    if (write_browser_setting(path.c_str()) != 0) {
        std::perror("Can't open the file");
        std::printf("File: %s\n", browser_setting_path().c_str());
        std::fflush(stdout);
        return;
    }
    done = 1;
}

// The top-level shell is resized to 400 by 100 and placed a third of the way into the screen.
// XmDO_NOTHING keeps the window manager's close from ending the dialog, so only OK or Ignore do.
void ask_browser_path(int flag)
{
    if (flag == 1)
        state = 0;
    Widget shell = xui_top_level();
    Screen* screen = XtScreen(shell);
    XtVaSetValues(shell, XmNwidth, 400, XmNheight, 100, XmNdeleteResponse, XmDO_NOTHING,
                  XmNx, WidthOfScreen(screen) / 3, XmNy, HeightOfScreen(screen) / 3, nullptr);
    // The form is filled while unmanaged and managed once all its children exist, so it is laid
    // out once.
    Widget form = XtVaCreateWidget("Form", xmFormWidgetClass, shell, XmNfractionBase, 40,
                                   XmNwidth, 400, XmNheight, 100, nullptr);
    CompoundString prompt_text(NLSText(msg::QVEnterBrowserPath));
    Widget prompt = XtVaCreateManagedWidget("path", xmLabelWidgetClass, form, XmNlabelString,
                                            static_cast<XmString>(prompt_text), nullptr);
    position(prompt, 1, 8, 1, 39);
    Widget entry = XtVaCreateManagedWidget("path", xmTextWidgetClass, form, XmNnavigationType,
                                           XmTAB_GROUP, XmNmaxLength, 1023, nullptr);
    position(entry, 8, 22, 1, 39);
    CompoundString ok_text(NLSText(msg::HLPOk));
    Widget ok = XtVaCreateManagedWidget("OK", xmPushButtonWidgetClass, form, XmNlabelString,
                                        static_cast<XmString>(ok_text), nullptr);
    position(ok, 24, 39, 5, 15);
    XtAddCallback(ok, XmNactivateCallback, save_browser_path, entry);
    Widget ignore = XtVaCreateManagedWidget("Ignore", xmPushButtonWidgetClass, form,
                                            XmNnavigationType, XmTAB_GROUP, nullptr);
    position(ignore, 24, 39, 25, 35);
    XtAddCallback(ignore, XmNactivateCallback, close_browser_dialog, nullptr);
    XtVaSetValues(form, XmNinitialFocus, entry, nullptr);
    XtManageChild(form);
    XtPopup(shell, XtGrabNone);
    XmProcessTraversal(entry, XmTRAVERSE_CURRENT);
    // done is cleared just before the loop, so a value left by an earlier run cannot end it at
    // once.
    done = 0;
    XtAppContext app = XtWidgetToApplicationContext(shell);
    // The loop dispatches every event of the application, so other windows keep working while this
    // call blocks.
    while (!done) {
        XEvent event;
        XtAppNextEvent(app, &event);
        XtDispatchEvent(&event);
    }
    // Only the form is destroyed; the shell stays, keeping the size and position set above.
    XtPopdown(shell);
    XtDestroyWidget(form);
}
