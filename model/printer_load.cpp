// Loading the printers from the server, with the host names of their
// addresses, and the count of printers that answered while the list loads,
// against the loading time-out; the pump and redraw loops of the printer
// list.
#include "model/printer_load.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/qvapi.h"
#include "model/host_names.h"
#include "model/model_hooks.h"
#include "model/node_index.h"
#include "model/oppanel.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_records.h"
#include "client/server_wait.h"
#include "model/show_node.h"
#include "model/status.h"
#include "model/trace.h"
#include "runtime/command_table.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/program_exit.h"
#include "runtime/program_mode.h"
#include "runtime/startup_state.h"
#include "runtime/user_wait.h"

namespace {

constexpr int kBaseTimeout = 360;

bool accountingStarted = false;
int serverCount = 0;
// Set while the server's count of printers is asked for: replies handled
// meanwhile are counted, but cannot end the load before the count is known.
bool serverCountPending = false;
// One flag per position of the list of all printers: counted already.
std::vector<char> loadFlags;
int loadTimeout = 0;
std::chrono::steady_clock::time_point startTime;
std::chrono::steady_clock::duration userWaitAtStart{};  // the user's share is not the server's
bool startTaken = false;
int loadedCount = 0;
unsigned char loadingDoneFlag = 0;
uint32_t lastReply = 0;
bool portsAdded = false;
NodePtr* printersNode = nullptr;
NodePtr* currentPanelNode = nullptr;
// The printers of the server's list still named by their addresses.
struct Unnamed {
    uint32_t number;
    uint32_t address;
};
std::vector<Unnamed> unnamed;

bool fullManager()
{
    return RunningCommand().full_manager;
}

bool xMode()
{
    return GetDisplayMode() == DISPLAY_X;
}

int rows(const NodeList* list)
{
    return list ? list->last + 1 : 0;
}

// The printers to count: the server's with "-h", else those of the list.
int countTarget()
{
    return HostListGiven ? serverCount : rows(allPrinters());
}

bool isFlagged(int i)
{
    return i < int(loadFlags.size()) && loadFlags[size_t(i)];
}

void flag(int i)
{
    if (i >= int(loadFlags.size()))
        loadFlags.resize(size_t(i) + 1, 0);
    loadFlags[size_t(i)] = 1;
}

const char kLoadFailed[] =
    "Loading printers failed, please try again\n or check if the server is running! \n";

// Ends the program when loading has taken too long.
[[noreturn]] void loadTimedOut()
{
    std::fputs("(Timeout) ", stderr);
    std::fputs(kLoadFailed, stderr);
    ProgramExit(-1);
}

void checkTime()
{
    // The time-out is protocol time: it runs out sooner on a fast clock.
    // Time spent on a page waiting for the user's Return is not the
    // server's and does not count.
    if (!startTaken)
        return;
    auto spent = std::chrono::steady_clock::now() - startTime - (UserWaitTime() - userWaitAtStart);
    if (spent > std::chrono::milliseconds(qv_real_ms(unsigned(loadTimeout))))
        loadTimedOut();
}

// Whether the printers counted so far end the load.
bool loadComplete(const NodeList* all)
{
    // Only the printers on view report their status: with a view file that
    // shows fewer printers than the server has, they end the count.
    bool allShownCounted = ViewFileGiven && loadedCount >= rows(shownPrinters());
    return (loadedCount >= all->last && !HostListGiven) ||
           ((ViewFileGiven || HostListGiven) && loadedCount >= serverCount) || allShownCounted;
}

// The first position below n of the list of all printers that holds the
// printer and has not been counted, or -1. The list's index gives the
// printer's first row; a printer listed twice is looked for further.
int uncounted(const PrinterNode* printer, int n)
{
    NodeList* all = allPrinters();
    int rows = 0;
    int i = printer ? find_number_position(all, printer->number, &rows) : -1;
    for (; i >= 0 && i < n && i <= all->last; ++i) {
        if (!isFlagged(i) && printer_of(all->items[i]) == printer)
            return i;
        if (rows <= 1)
            break;
    }
    return -1;
}

// Counts the printer at position i; true when loading is done by it.
bool countAt(int i)
{
    flag(i);
    ++loadedCount;
    if (xMode() && fullManager())
        UpdateStatusLine(loadedCount + 1, 4);
    NodeList* all = allPrinters();
    if (!serverCountPending && loadComplete(all)) {
        loadingDoneFlag = 1;
        return true;
    }
    return false;
}

}  // namespace

int loadTimeoutSeconds()
{
    const char* text = std::getenv("QV_CLIENT_TIMEOUT");
    if (text == nullptr)
        return kBaseTimeout;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || value < kBaseTimeout)
        return kBaseTimeout;
    return value > 5 * kBaseTimeout ? 5 * kBaseTimeout : int(value);
}

unsigned char loadingDone() { return loadingDoneFlag; }
uint32_t lastReplyPrinter() { return lastReply; }
void setLastReplyPrinter(uint32_t number) { lastReply = number; }
bool directPortsAdded() { return portsAdded; }
void setDirectPortsAdded() { portsAdded = true; }

void reset_printer_load()
{
    accountingStarted = false;
    serverCount = 0;
    loadFlags.clear();
    loadTimeout = 0;
    startTaken = false;
    loadedCount = 0;
    loadingDoneFlag = 0;
    lastReply = 0;
    portsAdded = false;
    unnamed.clear();
}

// ---- loading ---------------------------------------------------------------------

void showPrinterListFailure(int got)
{
    if (got == QV_LIST_MALFORMED)
        NLSShow(msg::GENServListMalformed, MESSAGE_ERROR, "LM", nullptr);
    else
        NLSShow(msg::GENServTransTimeOut, MESSAGE_INFO, "TT", nullptr);
}

int loadPrinterList()
{
    if (IgnorePrinterList) {
        if (DebugLevel)
            model_trace("Ignoring the printerlist\n");
        return 0;
    }
    AdapterAddress** addresses = nullptr;
    uint32_t count = 0;
    const int got = qv_get_printer_list(&addresses, &count);
    if (got != 1) {
        showPrinterListFailure(got);
        return -1;
    }
    // The host names are looked up meanwhile, all at once: the printers are
    // named by their addresses until name_loaded_printers.
    std::vector<uint32_t> asked;
    asked.reserve(count);
    if (NodeList* all = allPrinters(); all && count < uint32_t(INT32_MAX) - uint32_t(all->last) - 1)
        reserve_node_list(all, all->last + 1 + int(count));
    for (uint32_t i = 0; i < count; ++i) {
        PrinterInfo info{};
        if (addresses && addresses[i])
            info.address = *addresses[i];
        PrinterNode* printer = create_unnamed_printer_node(&info, nextPrinterNumber());
        NodePtr* row = make_printer_row(printer);
        if (row == nullptr || append_node_list(allPrinters(), row) != 0) {
            if (row)
                free_node_ptr(row, 0);
            else
                free_printer_node(printer);
        } else {
            uint32_t address;
            std::memcpy(&address, info.address.ip, sizeof address);
            unnamed.push_back({printer->number, address});
            asked.push_back(address);
        }
        if (addresses)
            std::free(addresses[i]);
    }
    std::free(addresses);
    start_host_lookups(asked.data(), asked.size());
    return 0;
}

namespace {

void replaceText(char** text, const std::string& value)
{
    std::free(*text);
    *text = dup_string(value.c_str());
}

void replaceText(OutsideChars* text, const std::string& value)
{
    std::free(text->bytes());
    *text = dup_string(value.c_str());
}

}  // namespace

void name_loaded_printers(bool pump)
{
    if (unnamed.empty())
        return;
    // Until no lookup is under way or the last deadline has passed, taking
    // in the server's replies meanwhile when asked to.
    auto last = std::chrono::steady_clock::now();
    for (const Unnamed& u : unnamed)
        last = std::max(last, host_lookup_deadline(u.address));
    const int ended = host_lookup_descriptor();
    watch_host_lookups(true);
    while (pump && host_lookups_under_way() > 0) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            last - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        qv_process_events(ended, 0, std::min<long>(left.count(), 50000));
    }
    watch_host_lookups(false);
    std::vector<Unnamed> waited;
    waited.swap(unnamed);
    NodeList* all = allPrinters();
    for (const Unnamed& u : waited) {
        OutsideText name;
        PrinterNode* printer = find_printer_by_number(u.number, all);
        if (!host_name_of(u.address, &name) || printer == nullptr || printer->host == nullptr)
            continue;
        replaceText(&printer->host->h_name, name.bytes());
        if (NodePtr* row = find_row_of(all, printer))
            replaceText(&row->name, name.bytes());
    }
}

namespace {

// Waits (until the loading time-out's end) until the request window has room.
bool windowSlot(ServerClock::time_point end)
{
    return ServerClock::now() < end &&
           pumpUntil([] { return qv_unanswered_requests() < qv_request_window(); }, end);
}

}  // namespace

void getPrinterEntries()
{
    // The full manager draws its rows while the entries come: they carry
    // the names from the start. The commands need them once the entries
    // are in.
    if (fullManager())
        name_loaded_printers(true);
    setSortSuspended(1);
    const auto end = serverDeadline(loadTimeoutSeconds());
    // The requests go out through the client's window, so a long list never
    // overruns the socket's receive buffer, and the replies of a window's
    // requests come in while the next ones go out.
    const int savedWindow = qv_request_window();
    qv_set_request_window(qv_load_window());
    // The last row is read afresh at every step: replies may add printers.
    for (int i = 0; allPrinters() && i <= allPrinters()->last; ++i) {
        PrinterNode* printer = printer_of(allPrinters()->items[i]);
        // A printer the selection took from the server is asked for already.
        if (!printer || printer->request_state != 0)
            continue;
        if (!fullManager() && !windowSlot(end))
            loadTimedOut();
        request_printer_entry(printer, qvCallback);
        if (fullManager())
            pumpServerEvents(0);
    }
    qv_set_request_window(savedWindow);
    // The commands wait for every entry; the full manager goes on while
    // they come.
    if (!fullManager() && !pumpUntil([] { return get_pending_requests() == 0; }, end))
        loadTimedOut();
    name_loaded_printers(true);
    pumpServerEvents(500);
    setSortSuspended(0);
    if (rows(allPrinters()) <= 1) {
        loadingDoneFlag = 1;
        if (xMode()) {
            const CommandEntry* command = FindCommand(validatorOperation());
            if (command != nullptr && command->full_manager)
                SetBusyCursor(0);
            if (fullManager())
                UpdateStatusLine(0, 10);
        }
    }
}

void waitForShownPrinters()
{
    pumpUntil(
        [] {
            return (pendingPrinters() == nullptr || pendingPrinters()->last < 0) &&
                   get_pending_requests() == 0;
        },
        loadTimeoutSeconds());
}

bool shownPrintersLoaded()
{
    NodeList* shown = shownPrinters();
    if (shown == nullptr || shown->last < 0)
        return true;
    for (int i = 0; i <= shown->last; ++i)
        if (get_status_node(printer_of(shown->items[i])) != nullptr)
            return true;
    return false;
}

void reportLoadFailure()
{
    std::fflush(stdout);
    std::fputs(kLoadFailed, stderr);
}

// ---- the count of answering printers ---------------------------------------------------

void startLoadAccounting()
{
    if (accountingStarted)
        return;
    accountingStarted = true;
    // The request for the server's count hands other replies to their
    // callbacks while it waits: the time-out and the flags are in place
    // before it, and what was counted meanwhile is kept.
    loadTimeout = loadTimeoutSeconds();
    loadFlags.assign(size_t(countTarget()) + 1, 0);
    if (HostListGiven || ViewFileGiven) {
        AdapterAddress** addresses = nullptr;
        uint32_t count = 0;
        serverCountPending = true;
        if (qv_get_printer_list(&addresses, &count) == 1)
            serverCount = int(count);
        serverCountPending = false;
        for (uint32_t i = 0; addresses && i < count; ++i)
            std::free(addresses[i]);
        std::free(addresses);
        if (loadFlags.size() < size_t(countTarget()) + 1)
            loadFlags.resize(size_t(countTarget()) + 1, 0);
        NodeList* all = allPrinters();
        if (loadedCount > 0 && all && loadComplete(all))
            loadingDoneFlag = 1;
    }
}

void countStatusReply(const PrinterNode* printer)
{
    if (!fullManager())
        loadingDoneFlag = 1;
    NodeList* all = allPrinters();
    if (rows(all) > 1 || loadingDoneFlag || HostListGiven) {
        if (!startTaken) {
            startTime = std::chrono::steady_clock::now();
            userWaitAtStart = UserWaitTime();
            startTaken = true;
        }
        int n = countTarget();
        if (n > 0 && !loadingDoneFlag && printerAdded() == 0 && all && all->last >= 0) {
            checkTime();
            for (int i = uncounted(printer, n); i >= 0; i = uncounted(printer, n))
                if (countAt(i))
                    break;
        }
    } else {
        loadingDoneFlag = 1;
    }
}

void countUnwatchedPrinter(const PrinterNode* printer)
{
    if (fullManager())
        countStatusReply(printer);
}

void countErrorReply(const PrinterNode* printer)
{
    if (!fullManager())
        loadingDoneFlag = 1;
    NodeList* all = allPrinters();
    if (rows(all) > 1 || loadingDoneFlag) {
        int i = loadingDoneFlag ? -1 : uncounted(printer, countTarget());
        if (i >= 0) {
            flag(i);
            ++loadedCount;
            loadingDoneFlag = 1;
            if (xMode() && fullManager())
                UpdateStatusLine(loadedCount + 1, 4);
        }
    } else {
        loadingDoneFlag = 1;
    }
}

// ---- pumping and redrawing --------------------------------------------------------------

int pumpPassLimit(int passes)
{
    if (passes == 0)
        passes = 5;
    if (fullManager()) {
        if (passes > 50)
            passes = 50;
        else if (passes > 5)
            passes = 5;
    }
    return passes;
}

int pumpServerEvents(int passes)
{
    int limit = pumpPassLimit(passes);
    int run = 0;
    // A pass that finds no datagram ends the pumping: the passes are there
    // to take in what has arrived, not to wait.
    while (run < limit) {
        ++run;
        if (qv_process_events(-1, 0, 100) != PumpResult::Datagram)
            break;
    }
    return run;
}

int refreshPrinterScreen(int)
{
    pumpServerEvents(rows(allPrinters()));
    if (fullManager())
        watch_refused_printers();
    if (!requestDone())
        return 0;
    if (printersNode == nullptr)
        printersNode = create_node_ptr(PRINTERS, nullptr, "PRINTERS");
    if (currentPanelNode == nullptr)
        currentPanelNode = create_node_ptr(PANEL, nullptr, "CURRENT PANEL");
    NodeList* shown = shownPrinters();
    for (int i = 0; shown && any_panel_to_draw() && i <= shown->last; ++i) {
        PanelNode* panel = get_panel_node(printer_of(shown->items[i]));
        if (panel && (panel->open_on_screen || panel->in_graphical_window) && panel->dirty &&
            currentPanelNode) {
            // The row of the printer whose panel is drawn.
            currentPanelNode->data = shown->items[i];
            ShowNode(currentPanelNode);
        }
    }
    if (printersNode && printerListChanged(shown)) {
        printersNode->data = shown;
        ShowNode(printersNode);
    }
    setRequestDone(0);
    return 0;
}
