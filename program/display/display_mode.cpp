// The display-mode layer: the interface choice at start-up and at set-up,
// the front end's life cycle, the action operations, ShowNode by node kind
// and display mode, and the printer-window events. Compiled into both
// builds; the character build (no CORVANE_WITH_X) has no X branch.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "charui/charui.h"
#include "charui/visible.h"
#include "engine/pending.h"
#include "model/model_hooks.h"
#include "model/nodes.h"
#include "model/printer_load.h"
#include "program/server_host.h"
#include "runtime/command_table.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/options.h"
#include "runtime/privilege.h"
#include "runtime/program_mode.h"
#include "runtime/startup_state.h"
#include "runtime/trace_file.h"
#ifdef CORVANE_WITH_X
#include "xui/front_end.h"
#include "xui/printwin/printer_window.h"
#endif

namespace {

// True only when standard error, standard input and standard output are all terminals. The
// full-screen mode needs all three, so any redirected stream leads the callers to line mode.
bool all_terminals()
{
    return isatty(2) && isatty(0) && isatty(1);
}

#ifdef CORVANE_WITH_X
// The argument after "-display", or null.
const char* display_argument(int argc, char** argv)
{
    // A copy of argc is passed, so the caller's count stays as it was whatever FindFlag does with
    // its count. For "-display" as the last argument, i + 1 equals argc and the result is null.
    int i = FindFlag(&argc, argv, "-display");
    return i >= 0 && i + 1 < argc ? argv[i + 1] : nullptr;
}
#endif

// In the character build this is constant false, so every X branch of the ACTION operations is
// skipped.
bool x_mode()
{
#ifdef CORVANE_WITH_X
    return GetDisplayMode() == DISPLAY_X;
#else
    return false;
#endif
}

// Only the two character modes count here. DISPLAY_NONE and DISPLAY_STDERR run no character
// action.
bool char_mode()
{
    int m = GetDisplayMode();
    return m == DISPLAY_SCREEN || m == DISPLAY_LINE;
}

// The mode of the page on view: while saved forms are replayed without
// pages (display mode 4), the mode the replay was started from.
int page_mode()
{
    int m = GetDisplayMode();
    return m == DISPLAY_STDERR ? GetSavedDisplayMode() : m;
}

// A message for standard error: its own line ends and tabs kept, every
// other control character (from a server reply, a printer's name, ...)
// made visible.
std::string stderr_text(const char* text)
{
    std::string out, piece;
    // Splits the text at each newline, tab and the terminator. Each piece between them goes
    // through visibleText and the separator is appended raw: "a\tb" gives visibleText("a") + "\t"
    // + visibleText("b"). A null text is read as empty.
    for (const char* p = text ? text : "";; p++) {
        if (*p == '\0' || *p == '\n' || *p == '\t') {
            out += visibleText(piece.c_str());
            piece.clear();
            if (*p == '\0')
                break;
            out += *p;
        } else {
            piece += *p;
        }
    }
    return out;
}

}  // namespace

// Returns 1 when X is chosen and 0 for the character front end. "-C" skips the X check, and so
// does the character build.
int ChooseInterface(int* argc, char** argv)
{
    if (FindFlag(argc, argv, "-C") < 0) {
#ifdef CORVANE_WITH_X
        const char* name = nullptr;
        bool known = false;
        if (FindFlag(argc, argv, "-display") >= 0) {
            known = true;
            name = display_argument(*argc, argv);
        } else if (const char* env = std::getenv("DISPLAY")) {
            known = true;
            name = env;
        }
        // "-display" with no name after it still chooses X; only SetDisplayName is skipped, and
        // DISPLAY in the environment is not consulted then.
        if (known) {
            if (name != nullptr)
                SetDisplayName(name);
            SetDisplayMode(DISPLAY_X);
            SetXRequested(1);
            return 1;
        }
#endif
    }
    // Reached with "-C", in the character build, or when neither "-display" nor DISPLAY is
    // present.
    SetDisplayMode(all_terminals() ? DISPLAY_SCREEN : DISPLAY_LINE);
    SetXRequested(0);
    return 0;
}

void DetectDisplayMode(int argc, char** argv)
{
#ifdef CORVANE_WITH_X
    // The MODE_MKVNTQUE command with "-d" is put in line mode even on a terminal. It is the only
    // case where all_terminals is ignored.
    bool forceLine = programIndex() == MODE_MKVNTQUE && FindFlag(&argc, argv, "-d") >= 0;
    // Once the X start answered that the command runs without the GUI, the
    // toolkit was never started: the character front end serves.
    bool character = forceLine || FindFlag(&argc, argv, "-C") >= 0 || NoGui != 0;
    if (!character) {
        bool display = FindFlag(&argc, argv, "-display") >= 0;
        const char* env = std::getenv("DISPLAY");
        if (XRequested() || display || env != nullptr) {
            // When X was already requested (by ChooseInterface), the display name set then is kept
            // and not read again.
            if (!XRequested()) {
                const char* name = display ? display_argument(argc, argv) : env;
                if (name != nullptr)
                    SetDisplayName(name);
            }
            SetDisplayMode(DISPLAY_X);
            SetXRequested(1);
            // The saved mode is recorded on both paths. page_mode, ShowNode and PumpXEvents read
            // it once the current mode has moved to DISPLAY_STDERR.
            SetSavedDisplayMode(DISPLAY_X);
            return;
        }
    }
    SetDisplayMode(!forceLine && all_terminals() ? DISPLAY_SCREEN : DISPLAY_LINE);
#else
    SetDisplayMode(all_terminals() ? DISPLAY_SCREEN : DISPLAY_LINE);
#endif
    SetXRequested(0);
    SetSavedDisplayMode(GetDisplayMode());
}

void SetUpInterface(int argc, char** argv)
{
    DetectDisplayMode(argc, argv);
    switch (GetDisplayMode()) {
#ifdef CORVANE_WITH_X
    case DISPLAY_X: {
        // The panel-lock hook is installed before the main window is created, so the model hooks
        // are in place for the window set-up.
        ModelHooks hooks = GetModelHooks();
        hooks.show_panel_lock_state = showPanelLockState;
        SetModelHooks(hooks);
        create_main_window(argc, argv);
        break;
    }
#endif
    // DISPLAY_LINE falls to default: no front end is started here for line mode.
    case DISPLAY_NONE:
    case DISPLAY_SCREEN:
        // The pause comes before the character interface starts, so the messages already written
        // to standard error can be read first.
        if (StartupPauseRequested()) {
            char* text = NLSFormat(msg::GENPressAnyKey);
            std::fprintf(stderr, "\n%s\n", text);
            NLSFree(text);
            readKey();
        }
        startCharInterface(argc, argv);
        break;
    default:
        break;
    }
    TraceLine("SetUpInterface: display mode %d\n", GetDisplayMode());
    // Every action starts hidden; pages show the ones they need.
    HideAllActions();
}

void RunMainLoop()
{
    // The display mode is read again only after the X loop returns, so the character loops run
    // just when the mode is a character one or DISPLAY_NONE at that point.
    if (x_mode()) {
#ifdef CORVANE_WITH_X
        run_main_loop();
#endif
    }
    int m = GetDisplayMode();
    if (m == DISPLAY_NONE || m == DISPLAY_SCREEN || m == DISPLAY_LINE) {
        // The full manager goes through the printer list loop before the menu loop.
        if (RunningCommand().full_manager)
            runPrinterListLoop();
        runMenuLoop();
    }
}

void CleanupInterface()
{
    int m = GetDisplayMode();
    if (x_mode()) {
#ifdef CORVANE_WITH_X
        cleanup_x_interface();
#endif
    } else if (m == DISPLAY_NONE || m == DISPLAY_SCREEN || m == DISPLAY_LINE) {
        endCharInterface();
    }
}

void SchedulePollServer()
{
#ifdef CORVANE_WITH_X
    if (GetDisplayMode() == DISPLAY_X)
        pollServer(1, 0);
#endif
}

void ShowSplash()
{
#ifdef CORVANE_WITH_X
    show_splash();
#endif
}

void CloseSplash()
{
#ifdef CORVANE_WITH_X
    close_splash();
#endif
}

void ShowContacting()
{
    // While saved forms are replayed in mode 4, the dialog or working message follows the mode the
    // replay began from.
    int m = page_mode();
#ifdef CORVANE_WITH_X
    if (m == DISPLAY_X)
        show_contacting_dialog();
#endif
    if (m == DISPLAY_SCREEN || m == DISPLAY_LINE) {
        char* text = NLSFormat(msg::VNTCreatingDevice);
        showWorkingMessage(text);
        NLSFree(text);
    }
}

void CloseContacting()
{
#ifdef CORVANE_WITH_X
    if (page_mode() == DISPLAY_X)
        close_contacting_dialog();
#endif
}

void NotifyPrinterWindows(NodePtr* printer, PrinterWindowEvent event)
{
    // Nothing reaches the printer windows outside X mode; in the character build never.
    if (x_mode())
        DispatchPrinterWindowEvent(printer, event);
}

void DispatchPrinterWindowEvent(NodePtr* printer, PrinterWindowEvent event)
{
#ifdef CORVANE_WITH_X
    switch (event) {
    case PrinterWindowEvent::PanelModelChanged: panelModelChanged(printer); break;
    case PrinterWindowEvent::PanelInsensitive: setPanelSensitive(printer, 0); break;
    case PrinterWindowEvent::PrinterWindowInsensitive: setPrinterWindowSensitive(printer, 0); break;
    case PrinterWindowEvent::RefreshPrinterList:
        // The force-redraw flag is set only for the length of this one refresh call.
        SetForceRedraw(1);
        refresh_printer_list(nullptr);
        SetForceRedraw(0);
        break;
    case PrinterWindowEvent::PanelSensitive: setPanelSensitive(printer, 1); break;
    case PrinterWindowEvent::PrinterWindowSensitive: setPrinterWindowSensitive(printer, 1); break;
    case PrinterWindowEvent::PrinterWindowBusy: showPrinterWindowBusy(printer); break;
    case PrinterWindowEvent::CloseExtendedStatus:
        closeExtendedStatusWindow(nullptr, printer, nullptr);
        break;
    case PrinterWindowEvent::ClosePrinterWindow:
        closePrinterWindow(nullptr, printer, nullptr);
        break;
    case PrinterWindowEvent::DestroyPanel: panelDestroyed(nullptr, printer, nullptr); break;
    case PrinterWindowEvent::ClosePrinterStatus: close_printer_status(printer); break;
    case PrinterWindowEvent::OpenPrinterWindow: schedule_printer_graphic(printer); break;
    default: break;
    }
#endif
}

void PumpXEvents()
{
#ifdef CORVANE_WITH_X
    // The saved mode is tested rather than the current one, so X events are still drained while
    // the current mode is DISPLAY_STDERR after an X start.
    if (GetSavedDisplayMode() == DISPLAY_X)
        drainEvents();
#endif
}

void WaitPageInput()
{
    waitForChoice();
}

void WaitPrinterListInput()
{
    waitForPrinterChoice();
}

void ExitDisplayHook() {}

#ifdef CORVANE_WITH_X
// Each action runs the X operation in X mode and the character operation in the two character
// modes. In DISPLAY_NONE and DISPLAY_STDERR it does nothing.
#define ACTION(name, xop, charop) \
    void name()                   \
    {                             \
        if (x_mode())             \
            xop();                \
        else if (char_mode())     \
            charop();             \
    }
#else
#define ACTION(name, xop, charop) \
    void name()                   \
    {                             \
        if (char_mode())          \
            charop();             \
    }
#endif

namespace {
// Fills the side of an action that has no operation in that front end.
void nothing() {}
}  // namespace

// For example, ShowAcceptAction calls show_accept_button in X and enableAcceptKey in screen or
// line mode.
ACTION(ShowAcceptAction, show_accept_button, enableAcceptKey)
ACTION(HideAcceptAction, hide_accept_button, disableAcceptKey)
ACTION(ShowCancelAction, show_cancel_button, enableCancelKey)
ACTION(HideCancelAction, hide_cancel_button, disableCancelKey)
ACTION(ShowDoneAction, show_done_button, enableDoneKey)
ACTION(HideDoneAction, hide_done_button, disableDoneKey)
ACTION(ShowApplyAction, show_apply_button, enableApplyKey)
ACTION(HideApplyAction, hide_apply_button, disableApplyKey)
ACTION(ShowPagingActions, show_arrow_buttons, nothing)
ACTION(HidePagingActions, hide_arrow_buttons, nothing)
ACTION(DisableAcceptAction, disable_accept, nothing)
ACTION(EnableAcceptAction, enable_accept, nothing)
ACTION(EnableAddPrinterKey, nothing, enableAddPrinterKey)
ACTION(DisableAddPrinterKey, nothing, disableAddPrinterKey)
ACTION(EnableRemovePrinterKey, nothing, enableRemovePrinterKey)
ACTION(EnableRefreshPrinterKey, nothing, enableRefreshPrinterKey)

void HideAllActions()
{
    // The printer keys and the accept enable state are left as they are; only these five actions
    // are hidden.
    HideAcceptAction();
    HideCancelAction();
    HidePagingActions();
    HideDoneAction();
    HideApplyAction();
}

void ShowNode(NodePtr* node)
{
    if (node == nullptr)
        return;
    int mode = GetDisplayMode();
    // Messages other than confirms and questions follow the saved mode. With the current mode
    // DISPLAY_STDERR and the saved mode DISPLAY_X, an error goes to the X front end. A question
    // stays in mode 4, where ShowNodeOnStderr drops it.
    if (node->kind == MESSAGE && node->data != nullptr) {
        int kind = static_cast<MessageNode*>(node->data)->kind;
        if (kind != MESSAGE_CONFIRM && kind != MESSAGE_QUESTION)
            mode = GetSavedDisplayMode();
    }
    if (mode == DISPLAY_STDERR) {
        ShowNodeOnStderr(node);
        return;
    }
    void* r = node->data;
#ifdef CORVANE_WITH_X
    if (mode == DISPLAY_X) {
        switch (node->kind) {
        case MENU: build_field_form_page(static_cast<MenuNode*>(r), 0); break;
        case TEXT_LINES: show_help_window(static_cast<StringVector*>(r)); break;
        case SCLIST:
        case DYNLIST: build_menu_page(static_cast<ListNode*>(r), 0); break;
        case STRING:
            // String and number pages in X need the accept button, which is shown before the page
            // is built.
            ShowAcceptAction();
            build_string_page(static_cast<StringNode*>(r), 0);
            break;
        case NUMBER:
            ShowAcceptAction();
            build_number_page(static_cast<NumberNode*>(r), 0);
            break;
        case MESSAGE: show_message_node(static_cast<MessageNode*>(r), 0); break;
        case TEXT_ROW: build_text_row_page(static_cast<TextRow*>(r), 0); break;
        case PANEL: refreshPanel(static_cast<NodePtr*>(r)); break;
        case PRINTERS:
            // The rows are built once the printers have loaded.
            if (loadingDone())
                refresh_printer_list(static_cast<NodeList*>(r));
            break;
        case OUTPUT: append_message_lines(node); break;
        default: break;
        }
        return;
    }
#endif
    // DISPLAY_NONE and any other mode draw nothing.
    if (mode != DISPLAY_SCREEN && mode != DISPLAY_LINE)
        return;
    switch (node->kind) {
    case MENU: showMenuPage(static_cast<MenuNode*>(r)); break;
    case TEXT_LINES: showHelpPage(static_cast<StringVector*>(r)); break;
    case SCLIST:
    case DYNLIST: showListPage(static_cast<ListNode*>(r)); break;
    case STRING: showStringPage(static_cast<StringNode*>(r)); break;
    case NUMBER: showNumberPage(static_cast<NumberNode*>(r)); break;
    case MESSAGE: showMessagePage(static_cast<MessageNode*>(r)); break;
    case TEXT_ROW: showTextPage(static_cast<TextRow*>(r)); break;
    case PANEL: showPanelPage(); break;
    case PRINTERS: showPrinterListPage(static_cast<NodeList*>(r)); break;
    case OUTPUT: showOutputPage(node); break;
    default: break;
    }
}

void ShowNodeOnStderr(NodePtr* node)
{
    // The server host is looked up before the node checks, even for nodes that are then ignored.
    bool server = ServerHost(nullptr, nullptr) != nullptr;
    if (node == nullptr || node->kind != MESSAGE || node->data == nullptr)
        return;
    auto* m = static_cast<MessageNode*>(node->data);
    if (m->kind == MESSAGE_CONFIRM || m->kind == MESSAGE_QUESTION)
        return;
    // With a known server host, messages seen while the count is at most 1 are only counted.
    // Without a server host, or once the count is above 1, a start-up pause is requested.
    if (StderrMessageCount() > 1 || !server)
        RequestStartupPause();
    else
        CountStderrMessage();
    std::fprintf(stderr, "%s", stderr_text(m->text).c_str());
    // Flushed so the text is out before any pause or screen start that follows.
    std::fflush(stderr);
}
