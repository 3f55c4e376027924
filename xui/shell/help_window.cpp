// The help window: a dialog shell "Corvane_Help" under the main window
// with a read-only text of 80 columns and an OK button, built on first use
// and then refilled and popped up for each help page; never destroyed. Help
// shows the page's topic, or the X page's own one where the file has it.
#include <cstdlib>
#include <string>

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/MwmUtil.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "model/help_topics.h"
#include "runtime/nls.h"
#include "runtime/string_vector.h"
#include "xui/front_end.h"
#include "xui/printer/menu_actions.h"
#include "xui/shell/compound_string.h"
#include "xui/shell/main_window.h"

namespace {

Widget helpShell = nullptr;
Widget helpText = nullptr;

void close_help(Widget, XtPointer, XtPointer) { XtPopdown(helpShell); }

void build_help_window()
{
    helpShell = XtVaCreatePopupShell(
        "Corvane_Help", xmDialogShellWidgetClass, get_scrolled_window(), XmNdeleteResponse,
        XmDO_NOTHING, XmNmwmFunctions, MWM_FUNC_RESIZE | MWM_FUNC_MOVE, XmNmwmDecorations,
        MWM_DECOR_BORDER | MWM_DECOR_RESIZEH | MWM_DECOR_TITLE, XmNtitle, " ", nullptr);
    Widget pane = XtVaCreateWidget("pane", xmPanedWindowWidgetClass, helpShell, XmNsashIndent, 0,
                                   XmNsashHeight, 1, XmNsashWidth, 1, nullptr);
    Arg args[8];
    Cardinal n = 0;
    XtSetArg(args[n], XmNscrollVertical, True), n++;
    XtSetArg(args[n], XmNscrollHorizontal, True), n++;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), n++;
    XtSetArg(args[n], XmNeditable, False), n++;
    XtSetArg(args[n], XmNcursorPositionVisible, False), n++;
    XtSetArg(args[n], XmNcolumns, 80), n++;
    XtSetArg(args[n], XmNrows, 24), n++;
    XtSetArg(args[n], XmNwidth, 650), n++;
    helpText = XmCreateScrolledText(pane, const_cast<char*>("scroll"), args, n);
    XtManageChild(helpText);
    Widget form = XtVaCreateWidget(
        "form", xmFormWidgetClass, pane, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
        helpText, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
        XmNrightAttachment, XmATTACH_FORM, XmNverticalSpacing, 3, XmNfractionBase, 7, nullptr);
    CompoundString ok_label(NLSText(msg::GENOk));
    Widget ok = XtVaCreateManagedWidget(
        "OK", xmPushButtonWidgetClass, form, XmNlabelString, static_cast<XmString>(ok_label),
        XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
        XmATTACH_POSITION, XmNleftPosition, 3, XmNrightAttachment, XmATTACH_POSITION,
        XmNrightPosition, 4, XmNshowAsDefault, 1, XmNdefaultButtonShadowThickness, 1,
        XmNborderWidth, 0, XmNmarginHeight, 0, nullptr);
    XtAddCallback(ok, XmNactivateCallback, close_help, nullptr);
    Dimension height = 0;
    XtVaGetValues(ok, XmNheight, &height, nullptr);
    XtVaSetValues(form, XmNpaneMaximum, height * 3 / 2, XmNpaneMinimum, height * 3 / 2, nullptr);
    XtManageChild(form);
    XtManageChild(pane);
    XtManageChild(helpShell);
}

}  // namespace

// The page's lines, each followed by a line feed, or "No Help is Available"
// without lines; the text is filled while unmapped and drawn in one step.
void show_help_window(StringVector* lines)
{
    if (helpShell == nullptr)
        build_help_window();
    else
        XtPopup(helpShell, XtGrabNone);
    bool realized = XtIsRealized(helpText);
    if (realized)
        XUnmapWindow(XtDisplay(helpText), XtWindow(helpText));
    XmTextSetString(helpText, const_cast<char*>(""));
    if (lines == nullptr || lines->count == 0) {
        XmTextInsert(helpText, 0, const_cast<char*>("No Help is Available"));
    } else {
        XmTextPosition end = 0;
        for (unsigned i = 0; i < lines->count; i++) {
            const char* line = lines->items[i] ? lines->items[i] : "";
            XmTextInsert(helpText, end, const_cast<char*>(line));
            end = XmTextGetLastPosition(helpText);
            XmTextInsert(helpText, end, const_cast<char*>("\n"));
            end = XmTextGetLastPosition(helpText);
        }
        XmTextShowPosition(helpText, 0);
        XmTextSetTopCharacter(helpText, 0);
    }
    if (realized)
        XMapWindow(XtDisplay(helpText), XtWindow(helpText));
}

namespace {

// Whether the default help file holds lines for the topic.
bool has_help_topic(const std::string& topic)
{
    StringVector* lines = nullptr;
    if (!StringVectorCreate(&lines))
        return false;
    std::string path = help_file_path(DEFAULT_HELP_FILE);
    bool found = read_help_topic(path.c_str(), topic.c_str(), lines) == 0 && lines->count > 0;
    StringVectorFree(&lines);
    return found;
}

}  // namespace

// The topic of the current page from the default help file, shown through
// the display-mode layer, which calls show_help_window. Where the character
// page's text does not fit the X page (it speaks of numbers), the help file
// has the X page's own topic, the same name followed by "_X".
void show_current_help()
{
    char* topic = current_help_topic();
    std::string own = topic != nullptr && topic[0] != '\0' ? std::string(topic) + "_X" : "";
    std::free(topic);
    if (!own.empty() && has_help_topic(own))
        show_help_topic(nullptr, own.c_str());
    else
        show_help_topic(nullptr, nullptr);
}
