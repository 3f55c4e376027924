// The named actions of the printer window's button bar: panel lock and
// unlock, the settings, quick-setup and resource tools, the menu-driven
// queue tool, the button-bar pages, and the printer and print-server
// resets.
#include "xui/printwin/printwin_actions.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include "client/qvapi.h"
#include "engine/server_link.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_records.h"
#include "model/status.h"
#include "runtime/display.h"
#include "runtime/install_paths.h"
#include "runtime/privilege.h"
#include "xui/printer/menu_dispatch.h"
#include "xui/printwin/printer_window.h"
#include "xui/printwin/printwin_state.h"
#include "xui/shell/child_process.h"
#include "xui/shell/cursors.h"

namespace {

// The menu action that starts the menu-driven front end.
constexpr int kQueueToolAction = 48;

// Holds the Motif callbacks behind the printer window's buttons; each callback takes the printer's
// NodePtr as client data and resolves it to a PrinterNode. Panel lock and unlock and the two
// resets pass the printer address to asynchronous qv_ calls with a result callback and the printer
// number. The settings, quick-setup and resource tools are started as separate programs from the
// install directory with display, server, host and port arguments. The queue tool goes through the
// menu dispatcher under a watch cursor, and the button-bar pages are swapped by mapping widgets
// found by their userData. Overloads taking a NodePtr let other code call the same actions
// directly.
PrinterNode* printer_from(XtPointer client_data)
{
    return printer_of(static_cast<NodePtr*>(client_data));
}

std::string port_text(const PrinterNode* p)
{
    // No info record or a zero port character gives an empty string, and so an empty -p argument.
    char port = p->info ? get_port_char(&p->info->address) : 0;
    return port ? std::string(1, port) : std::string();
}

std::string display_name()
{
    const char* name = GetDisplayName();
    return name ? name : "";
}

std::string server_host()
{
    // Empty when no server host has been decided; the callers then leave out -S.
    return host_record_name_bytes(DecidedServerHost());
}

// A fork failure has been reported by start_program; anything else is a
// program that could not be executed.
bool exec_failed(StartResult rc)
{
    // Example: NoChild with errno preset to ENOEXEC, as in detailedSettings, counts as a failed
    // exec, while Started never does.
    return rc != StartResult::Started && errno != EAGAIN && errno != ENOMEM;
}

int click_count(XtPointer call_data)
{
    // Null call data, as the NodePtr overloads pass for the tools, counts as zero clicks.
    auto* cb = static_cast<XmPushButtonCallbackStruct*>(call_data);
    return cb ? cb->click_count : 0;
}

// qv_qs and qv_res: -S server, -display, -h host, -p port. Without a known
// server host the tools get no "-S" and choose their own.
void start_tool(const PrinterNode* p, const char* program)
{
    std::string path = InstalledPath("/bin", program);
    std::string server = server_host(), display = display_name(), port = port_text(p);
    std::string host = printer_host_bytes(p);
    // Example: install-dir/bin/qv_res -S server -display d -h host -p port, with the -S pair
    // dropped when no server is known.
    std::vector<std::string> argv = {path};
    if (!server.empty())
        argv.insert(argv.end(), {"-S", server});
    argv.insert(argv.end(), {"-display", display, "-h", host, "-p", port});
    if (!exec_failed(start_program(argv)))
        return;
    // Only the qv_qs message includes -S, even when the pair was left out of the arguments.
    if (std::string(program) == "qv_qs")
        std::printf("%s -S %s -display %s -h %s -p %s was unable to execl.\n", path.c_str(),
                    server.c_str(), display.c_str(), host.c_str(), port.c_str());
    else
        std::printf("%s -display %s -h %s -p %s was unable to execl.\n", path.c_str(),
                    display.c_str(), host.c_str(), port.c_str());
    std::fflush(stdout);
}

// The descendant of widget whose userData is data, or null.
Widget find_by_user_data(Widget widget, intptr_t data)
{
    XtPointer value = nullptr;
    XtVaGetValues(widget, XmNuserData, &value, nullptr);
    // Tests the widget itself first, then its children depth-first; the first match wins.
    if (reinterpret_cast<intptr_t>(value) == data)
        return widget;
    if (!XtIsComposite(widget))
        return nullptr;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(widget, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i)
        if (Widget found = find_by_user_data(children[i], data))
            return found;
    return nullptr;
}

void show_bar_page(Widget pressed, XtPointer client_data, int page)
{
    FullGuiNode* gui = get_full_gui_node(printer_from(client_data));
    if (!gui || !gui->board)
        return;
    Widget board = static_cast<Widget>(gui->board);
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(board, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    Widget bar = nullptr;
    // Searches only below the board, for the widget whose userData equals the page number 1 to 4.
    for (Cardinal i = 0; i < count && !bar; ++i)
        bar = find_by_user_data(children[i], page);
    if (!bar)
        return;
    // The pressed button's parent is taken as the bar now showing and is unmapped before the found
    // bar is mapped.
    if (pressed && XtParent(pressed))
        XtUnmapWidget(XtParent(pressed));
    XtMapWidget(bar);
    // current_page is zero-based: page 2 stores 1.
    gui->current_page = page - 1;
}

}  // namespace

void lockOppanel(Widget, XtPointer client_data, XtPointer)
{
    PrinterNode* p = printer_from(client_data);
    if (!p || !p->info)
        return;
    // The lock runs asynchronously; lockPanelCallback gets the printer number as its data.
    qv_lock_panel(&p->info->address, lockPanelCallback, intptr_t(p->number));
    // Adapter views are refreshed right after the request is issued.
    if (is_adapter_view(p))
        refreshPrinter(p);
}

void unlockOppanel(Widget, XtPointer client_data, XtPointer)
{
    PrinterNode* p = printer_from(client_data);
    if (!p || !p->info)
        return;
    qv_unlock_panel(&p->info->address, lockPanelCallback, intptr_t(p->number));
    if (is_adapter_view(p))
        refreshPrinter(p);
}

void detailedSettings(Widget, XtPointer client_data, XtPointer call_data)
{
    PrinterNode* p = printer_from(client_data);
    if (!p)
        return;
    // Privileged users get chvntprt, others lsvntprt.
    std::string path = InstalledPath("/bin", IsPrivileged() ? "chvntprt" : "lsvntprt");
    // A click count of exactly 100 selects -a, any other count -p; the NodePtr overload below lets
    // callers pass such a count.
    const char* mode = click_count(call_data) == 100 ? "-a" : "-p";
    std::string host = std::string(printer_host_bytes(p)) + ":" + port_text(p);
    // Preset so that when no X display is requested nothing is started and the failure message is
    // still printed.
    StartResult rc = StartResult::NoChild;
    errno = ENOEXEC;
    if (XRequested()) {
        std::vector<std::string> argv = {path, "-display", display_name()};
        std::string server = server_host();
        if (!server.empty())
            argv.insert(argv.end(), {"-S", server});
        // Resulting argv: path -display d, optional -S server, then -D mode -h host:port.
        argv.insert(argv.end(), {"-D", mode, "-h", host});
        rc = start_program(argv);
    }
    if (exec_failed(rc)) {
        std::printf("execl failed for program %s.\n", path.c_str());
        std::fflush(stdout);
    }
}

void quickSetup(Widget, XtPointer client_data, XtPointer)
{
    if (PrinterNode* p = printer_from(client_data))
        start_tool(p, "qv_qs");
}

void resourceManager(Widget, XtPointer client_data, XtPointer)
{
    if (PrinterNode* p = printer_from(client_data))
        start_tool(p, "qv_res");
}

void detailedSettings(Widget widget, NodePtr* printer, int clicks)
{
    // Builds call data with only click_count set, which is all the callback reads.
    XmPushButtonCallbackStruct data = {};
    data.click_count = clicks;
    detailedSettings(widget, static_cast<XtPointer>(printer), &data);
}

void quickSetup(Widget widget, NodePtr* printer)
{
    quickSetup(widget, static_cast<XtPointer>(printer), nullptr);
}

void resourceManager(Widget widget, NodePtr* printer)
{
    resourceManager(widget, static_cast<XtPointer>(printer), nullptr);
}

void startQueueTool(Widget widget, XtPointer client_data, XtPointer call_data)
{
    FullGuiNode* gui = get_full_gui_node(printer_from(client_data));
    Widget board = gui ? static_cast<Widget>(gui->board) : nullptr;
    if (board)
        define_cursor(board, CURSOR_WATCH);
    // Processes pending X events so the watch cursor shows before the dispatch runs.
    PumpXEvents();
    menuDispatch(widget, reinterpret_cast<XtPointer>(intptr_t(kQueueToolAction)), call_data);
    // The watch cursor stays for one more second after the dispatch returns.
    sleep(1);
    // The action may have closed the window meanwhile.
    if (gui && gui->board == board && board)
        undefine_cursor(board);
}

// Each bar button fixes its page number; the client data is the printer node.
void showButtonBarOne(Widget w, XtPointer printer, XtPointer) { show_bar_page(w, printer, 1); }
void showButtonBarTwo(Widget w, XtPointer printer, XtPointer) { show_bar_page(w, printer, 2); }
void showButtonBarThree(Widget w, XtPointer printer, XtPointer) { show_bar_page(w, printer, 3); }
void showButtonBarFour(Widget w, XtPointer printer, XtPointer) { show_bar_page(w, printer, 4); }

void resetAdapter(Widget, XtPointer client_data, XtPointer)
{
    PrinterNode* p = printer_from(client_data);
    // Asynchronous reset; resetAdapterCallback gets the printer number as its data.
    if (p && p->info)
        qv_reset_adapter(&p->info->address, resetAdapterCallback, intptr_t(p->number));
}

void resetPrinter(Widget, XtPointer client_data, XtPointer)
{
    PrinterNode* p = printer_from(client_data);
    if (p && p->info)
        qv_reset_printer(&p->info->address, resetPrinterCallback, intptr_t(p->number));
}

Widget findShellAncestor(Widget widget)
{
    // Walks up the parents to the first window-manager shell, returning null if the chain ends
    // first.
    while (widget && !XtIsWMShell(widget))
        widget = XtParent(widget);
    return widget;
}
