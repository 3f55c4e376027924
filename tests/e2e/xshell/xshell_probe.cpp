// Test driver of the X shell: starts the toolkit and the main window of a
// command the way the main program does (the command gate and the rest of
// start-up aside), then, from inside the event loop, performs the actions
// named on its command line: messages of each kind, menu ids, dialogs, X
// and toolkit errors, the font cache, starting a program. It reaches what
// the commands reach only deep inside their pages and what no command
// reaches on purpose (ids no item carries, toolkit errors).
//
//   xshell_probe COMMAND [-debug] ACTION...
//
// ACTION is one of: error=TEXT confirm=TEXT question=TEXT info=TEXT (a
// message of that kind, line feeds written as "\n"), dispatch=ID, working,
// close-working, contacting, close-contacting, shared=TEXT, title=TEXT,
// xerror, xtwarning, xterror, font=NAME, start=PROGRAM[,ARG...], busy=0|1,
// icon-window, form=N[:VALIDATOR] (a form page of N text fields, empty
// and checked by VALIDATOR when given, reported with the milliseconds its
// building took), field=TEXT (a form page of one text field whose first
// value is TEXT, as a server's value comes), field-value (the value that
// field's item holds, in hex), reshow (that form again), engine-busy (the navigation
// engine's busy count), help=LINE|LINE... ("help=" shows no lines), about,
// splash, close-splash, browser=HOST, vendor=PAGE, bubbles=X:Y (a window
// "Bubbles" at X, Y with the buttons "first" and "second", each with bubble
// help), destroy-first (destroys "first" when SIGUSR1 comes),
// bubble-down, current-help (Help > Help), help-text (reports the help
// window's text, line feeds as "\n"), icon-shell (a window "IconShell" with
// an icon window made by set_icon_window), file-lists=DIR (the items of a
// file-selection box on DIR that the suite's search procedures fill),
// page-geometry (the width and split of the page on view, as measured),
// offered (what the offered calls no command makes answer: the registry's
// readers, the shell above the work area, an IconLabel's info pointer,
// the arrows made insensitive one by one, widgets destroyed directly and
// through the menu registry, each destruction reported when it happens).
// What an action reports goes to standard output, one line each ("font
// cached", "icon window kept", "start ok", ...), then "actions done".
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include "engine/navigation.h"
#include "engine/validators.h"
#include "model/nodes.h"
#include "model/show_node.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/trace_file.h"
#include "xui/front_end.h"
#include "xui/printer/menu_dispatch.h"
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/RowColumn.h>
#include <X11/Shell.h>

#include <Xm/FileSB.h>

#include "model/node_values.h"
#include "runtime/string_vector.h"
#include "xui/pages/field_rules.h"
#include "xui/pages/pages.h"
#include "xui/printer/menu_actions.h"
#include "xui/printer/menu_registry.h"
#include "xui/printwin/printwin_actions.h"
#include "xui/shell/action_bar.h"
#include "xui/shell/app_state.h"
#include "xui/shell/browser.h"
#include "xui/shell/bubble_help.h"
#include "xui/shell/child_process.h"
#include "xui/shell/file_lists.h"
#include "xui/shell/fonts.h"
#include "xui/shell/icon_label.h"
#include "xui/shell/icon_window.h"
#include "xui/shell/main_window.h"
#include "xui/shell/widgets.h"
#include "tests/lib/x_driver.h"

namespace {

std::vector<std::string> actions;
NodePtr* shownForm = nullptr;  // the last form=N page
StringNode* fieldItem = nullptr;  // the item of the field=TEXT page

// "\n" in an argument stands for a line feed.
std::string unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            i++;
        } else {
            out += text[i];
        }
    }
    return out;
}

void report(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

Widget firstButton = nullptr;

void bubble_button(Widget parent, const char* name, const char* text)
{
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, nullptr);
    XtAddEventHandler(b, EnterWindowMask | LeaveWindowMask | ButtonPressMask, False,
                      showBubbleHelp, const_cast<char*>(text));
    if (firstButton == nullptr)
        firstButton = b;
}

void destroy_first(XtPointer, XtSignalId*)
{
    XtDestroyWidget(firstButton);
    report("first destroyed");
}

XtSignalId destroySignal;

void notice_destroy(int)
{
    XtNoticeSignal(destroySignal);
}

// The texts of a list resource of a file-selection box, blank-separated.
std::string list_items(Widget box, const char* items, const char* count)
{
    XmStringTable table = nullptr;
    int n = 0;
    XtVaGetValues(box, items, &table, count, &n, nullptr);
    std::string out;
    for (int i = 0; i < n; i++) {
        char* text = static_cast<char*>(XmStringUnparse(table[i], nullptr, XmCHARSET_TEXT,
                                                        XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
        out += (i > 0 ? " " : "") + std::string(text ? text : "");
        XtFree(text);
    }
    return out;
}

void report_file_lists(const std::string& dir)
{
    XmString directory = XmStringCreateLocalized(const_cast<char*>(dir.c_str()));
    Arg args[3];
    XtSetArg(args[0], XmNfileSearchProc, file_search_proc);
    XtSetArg(args[1], XmNdirSearchProc, dir_search_proc);
    XtSetArg(args[2], XmNdirectory, directory);
    Widget box = XmCreateFileSelectionBox(get_scrolled_window(), const_cast<char*>("files"),
                                          args, 3);
    XmStringFree(directory);
    report("files: " + list_items(box, XmNfileListItems, XmNfileListItemCount));
    report("directories: " + list_items(box, XmNdirListItems, XmNdirListItemCount));
    XtDestroyWidget(box);
}

void report_destroyed(Widget, XtPointer what, XtPointer)
{
    report(std::string(static_cast<const char*>(what)) + " destroyed");
}

const char* sensitivity(ActionButton which)
{
    Widget button = get_action_button(which);
    return button == nullptr ? "none" : XtIsSensitive(button) ? "sensitive" : "insensitive";
}

void report_offered()
{
    report(std::string("app context ") +
           (get_app_context() == xui_app_context() ? "the toolkit's" : "another"));
    unsigned short baseline = get_letter_baseline();
    report(std::string("letter baseline ") +
           (baseline > 0 && baseline <= get_letter_height() ? "within the letter" : "outside"));
    Widget shell = findShellAncestor(get_scrolled_window());
    report(std::string("shell above the work area: ") +
           (shell == get_main_shell() ? "the main shell" : shell ? XtName(shell) : "none"));
    report(std::string("shell above nothing: ") + (findShellAncestor(nullptr) ? "some" : "none"));

    Widget label = XtVaCreateWidget("picture", iconLabelWidgetClass, get_scrolled_window(), nullptr);
    static int info;
    iconLabelSetInfo(label, &info);
    report(std::string("icon label info ") + (iconLabelGetInfo(label) == &info ? "kept" : "lost"));
    XtAddCallback(label, XtNdestroyCallback, report_destroyed, const_cast<char*>("icon label"));
    destroyWidget(label);
    destroyWidget(nullptr);

    // A slot of the menu registry that holds nothing.
    int slot = 1;
    while (slot < MENU_SLOTS && menuWidget(slot) != nullptr)
        slot++;
    Widget dialog = XtVaCreateWidget("dialog", xmPushButtonWidgetClass, get_scrolled_window(),
                                     nullptr);
    XtAddCallback(dialog, XtNdestroyCallback, report_destroyed, const_cast<char*>("menu dialog"));
    registerMenuWidget(slot, dialog);
    destroyMenuDialog(nullptr, reinterpret_cast<XtPointer>(intptr_t(slot)), nullptr);
    registerMenuWidget(slot, nullptr);

    ShowPagingActions();
    set_next_insensitive();
    report(std::string("after NEXT: NEXT ") + sensitivity(ActionButton::Next) + ", PREV " +
           sensitivity(ActionButton::Prev));
    set_prev_insensitive();
    report(std::string("after PREV: NEXT ") + sensitivity(ActionButton::Next) + ", PREV " +
           sensitivity(ActionButton::Prev));
}

void perform(const std::string& action)
{
    size_t eq = action.find('=');
    std::string verb = action.substr(0, eq);
    std::string arg = eq == std::string::npos ? "" : unescape(action.substr(eq + 1));
    if (verb == "error")
        ShowMessage(arg.c_str(), MESSAGE_ERROR, "PE", nullptr);
    else if (verb == "confirm")
        ShowMessage(arg.c_str(), MESSAGE_CONFIRM, "PC", "probe()");
    else if (verb == "question")
        ShowMessage(arg.c_str(), MESSAGE_QUESTION, "PQ", "probe()");
    else if (verb == "info")
        ShowMessage(arg.c_str(), MESSAGE_INFO, "PI", nullptr);
    else if (verb == "dispatch")
        menuDispatch(nullptr, reinterpret_cast<XtPointer>(std::stol(arg)), nullptr);
    else if (verb == "working")
        show_working_dialog();
    else if (verb == "close-working")
        close_working_dialog();
    else if (verb == "contacting")
        show_contacting_dialog();
    else if (verb == "close-contacting")
        close_contacting_dialog();
    else if (verb == "shared")
        show_shared_error_dialog(get_scrolled_window(), arg.c_str());
    else if (verb == "title")
        set_title_text(arg.c_str());
    else if (verb == "busy")
        set_busy_cursor(arg == "1", get_scrolled_window());
    else if (verb == "xerror")
        XMapWindow(XtDisplay(get_main_shell()), 0x7ffffff0);  // a window nobody has
    else if (verb == "xtwarning")
        XtAppWarning(xui_app_context(), "probe warning");
    else if (verb == "xterror")
        XtAppError(xui_app_context(), "probe error");
    else if (verb == "font") {
        XmFontList first = font_list_by_name(arg.c_str());
        XmFontList again = font_list_by_name(arg.c_str());
        const char* state = first == nullptr ? "none" : first == again ? "cached" : "new";
        report(std::string("font ") + state);
    } else if (verb == "icon-window") {
        // An icon window made, its picture replaced, the shell's icon picture
        // set twice: the icon shell and the icon window are made once.
        Widget shell = get_main_shell();
        Display* display = XtDisplay(shell);
        Pixmap picture = XCreatePixmap(display, DefaultRootWindow(display), 50, 48,
                                       DefaultDepthOfScreen(XtScreen(shell)));
        Widget first = set_icon_window(shell, nullptr, picture, 48, 50);
        Widget iconShell = XtParent(first);
        Widget second = set_icon_window(shell, first, picture, 48, 50);
        report(std::string("icon window ") + (XtParent(second) == iconShell ? "kept" : "new"));
        Window before = None, after = None;
        set_icon_picture(shell, picture);
        XtVaGetValues(shell, XmNiconWindow, &before, nullptr);
        set_icon_picture(shell, picture);
        XtVaGetValues(shell, XmNiconWindow, &after, nullptr);
        report(std::string("icon picture window ") + (before == after ? "kept" : "new"));
    } else if (verb == "icon-shell") {
        Widget shell = XtVaCreatePopupShell("IconShell", topLevelShellWidgetClass,
                                            get_main_shell(), XmNtitle, "IconShell", XmNwidth,
                                            200, XmNheight, 100, nullptr);
        XtVaCreateManagedWidget("label", xmPushButtonWidgetClass, shell, nullptr);
        XtPopup(shell, XtGrabNone);
        Display* display = XtDisplay(shell);
        Pixmap picture = XCreatePixmap(display, DefaultRootWindow(display), 50, 48,
                                       DefaultDepthOfScreen(XtScreen(shell)));
        set_icon_window(shell, nullptr, picture, 48, 50);
    } else if (verb == "form") {
        size_t colon = arg.find(':');
        int count = std::stoi(arg.substr(0, colon));
        std::string validator = colon == std::string::npos ? "" : arg.substr(colon + 1);
        const char* value = validator.empty() ? "x" : nullptr;
        MenuNode* menu = create_menu_node("A large form", "form", "A large form", "h", "", count,
                                          nullptr);
        for (int i = 0; i < count; i++) {
            std::string tag = "field" + std::to_string(i);
            std::string description = "Field " + std::to_string(i + 1);
            set_menu_item(menu, i, tag.c_str(), STRING,
                          create_string_node("T", description.c_str(), tag.c_str(), "h", "",
                                             value, 2, "", "", 8,
                                             validator.empty() ? nullptr : validator.c_str(),
                                             nullptr));
        }
        shownForm = create_node_ptr(MENU, menu, "form");
        auto begin = std::chrono::steady_clock::now();
        ShowNode(shownForm);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - begin);
        report("form built in " + std::to_string(took.count()) + " ms");
    } else if (verb == "field") {
        MenuNode* menu = create_menu_node("A field", "field", "A field", "h", "", 1, nullptr);
        fieldItem = create_string_node("T", "Printer name", "pname", "h", "", arg.c_str(), 15, "",
                                       "", 40, nullptr, nullptr);
        set_menu_item(menu, 0, "pname", STRING, fieldItem);
        shownForm = create_node_ptr(MENU, menu, "field");
        ShowNode(shownForm);
        report("field shown");
    } else if (verb == "field-value") {
        std::string hex;
        for (const char* p = fieldItem && fieldItem->current ? fieldItem->current : ""; *p; ++p) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(*p));
            hex += byte;
        }
        report("field value: " + hex);
    } else if (verb == "reshow") {
        ShowNode(shownForm);
    } else if (verb == "engine-busy") {
        report("busy depth " + std::to_string(busyDepth()));
    } else if (verb == "help") {
        StringVector* lines = nullptr;
        if (!arg.empty()) {
            StringVectorCreate(&lines);
            size_t from = 0;
            for (size_t bar; (bar = arg.find('|', from)) != std::string::npos; from = bar + 1)
                StringVectorAdd(lines, arg.substr(from, bar - from).c_str());
            StringVectorAdd(lines, arg.substr(from).c_str());
        }
        show_help_window(lines);
        StringVectorFree(&lines);
    } else if (verb == "current-help") {
        show_current_help();
    } else if (verb == "help-text") {
        Widget text = XtNameToWidget(get_scrolled_window(), "Corvane_Help.pane.scrollSW.scroll");
        char* value = text ? XmTextGetString(text) : nullptr;
        std::string shown;
        for (const char* p = value ? value : ""; *p; p++)
            shown += *p == '\n' ? std::string("\\n") : std::string(1, *p);
        report("help text: " + shown);
        XtFree(value);
    } else if (verb == "about") {
        show_about_dialog(get_scrolled_window());
    } else if (verb == "splash") {
        show_splash();
    } else if (verb == "close-splash") {
        close_splash();
    } else if (verb == "browser") {
        launchBrowser(arg.c_str());
    } else if (verb == "vendor") {
        openVendorPage(std::stoi(arg));
    } else if (verb == "bubbles") {
        size_t colon = arg.find(':');
        Widget shell = XtVaCreatePopupShell("Bubbles", topLevelShellWidgetClass, get_main_shell(),
                                            XmNx, std::stoi(arg.substr(0, colon)), XmNy,
                                            std::stoi(arg.substr(colon + 1)), XmNtitle,
                                            "Bubbles", nullptr);
        Widget row = XtVaCreateManagedWidget("row", xmRowColumnWidgetClass, shell,
                                             XmNorientation, XmHORIZONTAL, nullptr);
        bubble_button(row, "first", "Help for the first button");
        bubble_button(row, "second", "Help for the second button, which is rather long");
        XtPopup(shell, XtGrabNone);
    } else if (verb == "destroy-first") {
        destroySignal = XtAppAddSignal(xui_app_context(), destroy_first, nullptr);
        std::signal(SIGUSR1, notice_destroy);
        report("destroy armed");
    } else if (verb == "bubble-down") {
        showBubbleHelp(get_main_shell(), const_cast<char*>("D"), nullptr, nullptr);
    } else if (verb == "file-lists") {
        report_file_lists(arg);
    } else if (verb == "page-geometry") {
        PageGeometry measured = page_geometry(labelColumnWidth(), descriptionColumnWidth(),
                                              valueColumnWidth(), get_letter_width());
        bool same = page_width() == measured.width && page_split() == measured.split;
        report(std::string("page geometry ") + (same ? "as measured" : "not as measured") +
               (page_width() > 0 && page_split() > 0 ? ", not empty" : ", empty"));
    } else if (verb == "offered") {
        report_offered();
    } else if (verb == "start") {
        std::vector<std::string> argv;
        size_t from = 0;
        for (size_t comma; (comma = arg.find(',', from)) != std::string::npos; from = comma + 1)
            argv.push_back(arg.substr(from, comma - from));
        argv.push_back(arg.substr(from));
        bool started = start_program(argv) == StartResult::Started;
        report(std::string("start ") + (started ? "ok" : std::strerror(errno)));
    } else {
        report("unknown action " + action);
    }
    XFlush(XtDisplay(get_main_shell()));
}

void run_actions(XtPointer, XtIntervalId*)
{
    for (const std::string& a : actions)
        perform(a);
    std::puts("actions done");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: xshell_probe COMMAND [-debug] ACTION...\n", stderr);
        return 2;
    }
    std::setlocale(LC_ALL, "");  // as the program's start-up does
    initValidators();
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "-debug") == 0) {
            DebugLevel = -1;
            OpenTraceFile("-");
        } else {
            actions.push_back(argv[i]);
        }
    }
    static char name[64];
    std::snprintf(name, sizeof name, "%s", argv[1]);
    char* args[] = {name, nullptr};
    int count = 1;
    if (!start_x_driver(&count, args))
        return 2;
    SetUpInterface(count, args);
    run_x_driver(run_actions);
}
