// Test driver of the graphical printer window: starts the full manager's
// main window under X the way the main program does, loads the printers
// from the server stand-in on 127.0.0.1, and opens the printer window of
// one printer; the printer rows that open it in the full manager come
// separately. While it runs it does what the rows do when a status report
// changes the printer (refreshPrinterWindow) and prints a line for each
// layout of the printer picture:
//
//   printwin_driver HOST:PORT [ACTION...]
//
// ACTION, run in order once the window is open: close (the ClosePrinterWindow
// event), wm-close (the shell destroyed, as a window-manager close does),
// reopen, insensitive / sensitive (PrinterWindowInsensitive, ...Sensitive),
// busy (PrinterWindowBusy),
// lock=N (a panel report's lock state), settings-adapter (the popup menu's
// print-server settings, click count 100), tab=N (the tab shown), views
// (prints "views N", the print-server windows recorded), ext-status (the
// "create_ext_status()" action), ext-exit (the extended status window's Exit
// button; prints "model label dangling" while the StatusNode still names the
// window's destroyed model label, else "model label released", and "status
// lists kept" while the Status page still holds the lists), fill (the lists
// refilled as a status change does; prints "filled").
// Output lines: "window open", "pieces KEY...", "action NAME", "views N",
// "model label ...", "status lists kept", "filled", "actions done",
// "no window".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Intrinsic.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include "client/qvapi.h"
#include "engine/server_link.h"
#include "model/nodes.h"
#include "model/printer_lists.h"
#include "model/printer_load.h"
#include "model/printer_records.h"
#include "client/server_wait.h"
#include "model/status.h"
#include "runtime/display.h"
#include "xui/front_end.h"
#include "xui/printer/window_events.h"
#include "xui/printwin/printer_window.h"
#include "xui/printwin/printwin_actions.h"
#include "xui/printwin/printwin_pages.h"
#include "xui/printwin/printwin_state.h"
#include "xui/shell/app_state.h"
#include "tests/lib/x_driver.h"

namespace {

std::string wanted;
std::vector<std::string> actions;
NodePtr* row = nullptr;
std::string lastSignature = "-";
std::string lastPieces;
Widget extShell = nullptr;

char serverName[] = "localhost";
HostRecord serverHost = {serverName, nullptr, 2, 4, nullptr};
HostRecord* server_host() { return &serverHost; }
int serverless() { return 0; }

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string host_port(const PrinterNode* p)
{
    char port = p->info ? get_port_char(&p->info->address) : 0;
    return std::string(printer_host_bytes(p)) + ":" + (port ? std::string(1, port) : "-");
}

// The keys of the status entries: a change means the rows would update.
std::string status_signature(const StatusNode* status)
{
    std::string out;
    for (const NodeList* list : {status->primary, status->informational}) {
        for (int i = 0; list && i <= list->last; ++i)
            out += std::string(list->items[i]->name) + " ";
        out += "|";
    }
    return out;
}

void print_pieces(const PrinterNode* p)
{
    FullGuiNode* gui = get_full_gui_node(p);
    if (!gui || !gui->board)
        return;
    std::string pieces;
    for (int i = 0; gui->pictures && i <= gui->pictures->last; ++i)
        pieces += std::string(" ") + gui->pictures->items[i]->name;
    if (pieces != lastPieces)
        say("pieces" + pieces);
    lastPieces = pieces;
}

void perform(const std::string& action)
{
    say("action " + action);
    PrinterNode* p = printer_of(row);
    if (action == "close") {
        closePrinterWindow(nullptr, row, nullptr);
    } else if (action == "insensitive") {
        DispatchPrinterWindowEvent(row, PrinterWindowEvent::PrinterWindowInsensitive);
    } else if (action == "sensitive") {
        DispatchPrinterWindowEvent(row, PrinterWindowEvent::PrinterWindowSensitive);
    } else if (action == "busy") {
        DispatchPrinterWindowEvent(row, PrinterWindowEvent::PrinterWindowBusy);
    } else if (action.rfind("lock=", 0) == 0) {
        showPanelLockState(std::atoi(action.c_str() + 5), p);
    } else if (action == "wm-close") {
        FullGuiNode* gui = get_full_gui_node(p);
        if (gui && gui->board)
            XtDestroyWidget(XtParent(static_cast<Widget>(gui->board)));
    } else if (action == "reopen") {
        say(openPrinterWindow(row) ? "window open" : "no window");
    } else if (action.rfind("tab=", 0) == 0) {
        showTab(nullptr, reinterpret_cast<XtPointer>(intptr_t(p->number) * 256 +
                                                     std::atoi(action.c_str() + 4)),
                nullptr, nullptr);
    } else if (action == "views") {
        int n = 0;
        for (AdapterViewNode* v = adapter_view_head(); v; v = v->next)
            ++n;
        say("views " + std::to_string(n));
    } else if (action == "ext-status") {
        createExtStatus(nullptr, row);
        StatusNode* status = get_status_node(p);
        extShell = status ? static_cast<Widget>(status->words[EXT_STATUS_SHELL]) : nullptr;
    } else if (action == "ext-exit") {
        StatusNode* status = get_status_node(p);
        Widget exit = extShell ? XtNameToWidget(extShell, "*Exit") : nullptr;
        void* label = status ? status->words[EXT_STATUS_MODEL_LABEL] : nullptr;
        if (exit)
            XtCallCallbacks(exit, XmNactivateCallback, nullptr);
        extShell = nullptr;
        bool dangling = label && status->words[EXT_STATUS_MODEL_LABEL] == label;
        say(dangling ? "model label dangling" : "model label released");
        if (status && status->words[EXT_STATUS_ERROR_LIST])
            say("status lists kept");
    } else if (action == "fill") {
        fillExtendedStatusLists(row);
        say("filled");
    } else if (action == "settings-adapter") {
        XmPushButtonCallbackStruct call = {};
        call.click_count = 100;
        detailedSettings(nullptr, row, &call);
    }
}

// The rows' part: a changed status lays the picture out again.
void follow(XtPointer, XtIntervalId*)
{
    PrinterNode* p = printer_of(row);
    StatusNode* status = get_status_node(p);
    FullGuiNode* gui = get_full_gui_node(p);
    if (status && gui && gui->board) {
        std::string signature = status_signature(status);
        if (signature != lastSignature)
            refreshPrinterWindow(row);
        lastSignature = signature;
        print_pieces(p);
    }
    XtAppAddTimeOut(xui_app_context(), 200, follow, nullptr);
}

void open_window(XtPointer, XtIntervalId*)
{
    NodeList* all = allPrinters();
    for (int i = 0; all && i <= all->last && !row; ++i)
        if (host_port(printer_of(all->items[i])) == wanted)
            row = all->items[i];
    if (!row || !openPrinterWindow(row)) {
        say("no window");
        return;
    }
    say("window open");
    print_pieces(printer_of(row));
    for (const std::string& a : actions)
        perform(a);
    if (!actions.empty())
        say("actions done");
    XtAppAddTimeOut(xui_app_context(), 200, follow, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: printwin_driver HOST:PORT [ACTION...]\n", stderr);
        return 2;
    }
    wanted = argv[1];
    for (int i = 2; i < argc; ++i)
        actions.push_back(argv[i]);
    static char name[] = "corvane";
    char* args[] = {name, nullptr};
    int count = 1;
    SetServerLinkHooks({server_host, serverless});
    if (!start_x_driver(&count, args))
        return 2;
    create_printer_lists();
    OutsideRef version = nullptr;
    if (qv_register_client("127.0.0.1", 0, &version) != 1 || qv_get_tag_definitions() != 1) {
        std::fputs("no server\n", stderr);
        return 2;
    }
    if (loadPrinterList() != 0)
        return 1;
    NodeList* all = allPrinters();
    for (int i = 0; i <= all->last; ++i)
        append_node_list(shownPrinters(), all->items[i]);
    getPrinterEntries();
    pumpUntil([] { return get_pending_requests() == 0; }, 30);
    // The first status report, so that the window starts from it.
    pumpUntil([] {
        for (int i = 0; i <= allPrinters()->last; ++i) {
            StatusNode* s = get_status_node(printer_of(allPrinters()->items[i]));
            if (!s || s->pending)
                return false;
        }
        return true;
    }, 60);
    SetUpInterface(count, args);
    run_x_driver(open_window);
}
