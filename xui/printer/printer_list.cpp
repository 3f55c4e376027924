// The full manager's printer list: a row record per printer on view (made
// with the first build, updated as reports change a printer), the first
// build with its progress on the status line, the later updates of changed
// printers gathered by one redraw timer so that a stream of reports stays
// cheap (a long list's re-sort and relayout paced), the requests of the
// selection dialogs, and the selected printer.
// The rows on the screen are the view's (row_view.h).
#include "xui/printer/printer_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include <Xm/Xm.h>

#include "model/gengui.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_load.h"
#include "model/printer_records.h"
#include "model/printer_selection.h"
#include "model/status.h"
#include "runtime/nls.h"
#include "runtime/privilege.h"
#include "runtime/command_table.h"
#include "runtime/startup_state.h"
#include "runtime/trace_file.h"
#include "xui/printer/row_view.h"
#include "xui/printer/status_line.h"
#include "xui/printwin/printer_window.h"
#include "xui/shell/event_loop.h"
#include "xui/shell/main_window.h"
#include "xui/shell/pictures.h"
#include "xui/shell/widgets.h"

namespace {

struct ListState {
    int built = 0;
    int building = 0;
    int clockResetPending = 1;
    int watchPending = 1;
    int largeNoticePending = 1;
    time_t lastLayout = 0;  // the rows last put in order
    uint32_t selected = 0;
};

ListState st;
// The pass over changed printers waits for this timer: reports that arrive
// together are drawn together.
XtIntervalId redrawTimer = 0;
constexpr unsigned long kRedrawDelayMs = 250;
// Above kLongList printers the rows are sorted and put in order again at
// most every kLongListSeconds, unless the user asked for it; changed rows
// are drawn at the redraw delay whatever the list's length.
constexpr int kLongList = 3000;
constexpr time_t kLongListSeconds = 30;
// A pass updates at most this many rows; the rest follow after the X events
// that came meanwhile, from the printer after the last one looked at.
constexpr int kRowsPerPass = 200;
constexpr unsigned long kNextPassMs = 10;
int passUnfinished = 0;
int resumeAt = 0;
// A long list's paced relayout, apart from the redraw timer so that it never
// holds the changed rows back.
XtIntervalId relayoutTimer = 0;
// The printers' rows by printer number, whether in sight or not.
std::unordered_map<uint32_t, RowRecord> records;
// A row was made since the rows were last put in the list's order.
bool orderDue = false;
// The printers whose label changed since their row was placed: their rows
// move to their new places at the end of the pass.
std::vector<uint32_t> relabelled;

// Requests of the selection dialogs.
struct RenameRequest {
    int flag = 0;
    uint32_t number = 0;
} renameReq;
struct RefreshSet {
    int active = 0;
    std::vector<uint32_t> printers;  // numbers still to cross off
} refreshSet;

bool full_manager()
{
    return RunningCommand().full_manager;
}

RowRecord* find_record(uint32_t number)
{
    auto it = records.find(number);
    return it == records.end() ? nullptr : &it->second;
}

void trace_row(const char* what, const RowRecord& r)
{
    TraceLine("printer row %s %u: %s|%s\n", what, unsigned(r.number), r.error ? "error" : "normal",
              r.line.c_str());
}

// Makes the printer's row, which takes its place in the list at the end of
// the pass; none for a printer without a line.
RowRecord* create_printer_row(NodePtr* node, bool error)
{
    PrinterNode* p = printer_of(node);
    if (!p)
        return nullptr;
    PrinterLineParts parts;
    std::string line;
    if (!printer_line(p, &parts, &line))
        return nullptr;
    error = error && !down_with_error_text(p);
    const char* label = printer_label_bytes(p);
    RowRecord& r = records[p->number];
    r = RowRecord{};
    r.node = node;
    r.number = p->number;
    r.label = label ? label : "";
    r.parts = std::move(parts);
    r.line = std::move(line);
    r.error = error;
    rows_take_pictures(r, error);
    // The printer has a row in the list (in sight or not).
    if (StatusNode* status = get_status_node(p))
        status->words[0] = rows_container();
    orderDue = true;
    trace_row("made", r);
    return &r;
}

// Takes the printer's new state into its row (drawn when in sight); a
// printer on view without a row (one that came into view) gets one.
void update_printer_row(NodePtr* node, bool error)
{
    PrinterNode* p = printer_of(node);
    if (!p)
        return;
    RowRecord* r = find_record(p->number);
    if (!r) {
        create_printer_row(node, error);
        return;
    }
    error = error && !down_with_error_text(p);
    r->error = error;
    rows_take_pictures(*r, error);
    PrinterLineParts parts;
    std::string line;
    if (printer_line(p, &parts, &line)) {
        r->parts = std::move(parts);
        r->line = std::move(line);
        trace_row("updated", *r);
    }
    rows_redraw(*r);
    const char* label = printer_label_bytes(p);
    if (r->label != (label ? label : "")) {
        r->label = label ? label : "";
        relabelled.push_back(r->number);
    }
}

// The rows in the order of the printers on view (sorted by label).
void place_rows()
{
    orderDue = false;
    std::vector<RowRecord*> order;
    NodeList* shown = shownPrinters();
    for (int i = 0; shown && i <= shown->last; ++i)
        if (const PrinterNode* p = printer_of(shown->items[i]))
            if (RowRecord* r = find_record(p->number))
                order.push_back(r);
    rows_set_order(std::move(order));
}

// The rows of renamed printers move to their places in the sorted list.
void move_relabelled_rows()
{
    if (relabelled.empty())
        return;
    relabelled.clear();
    sortPrinters(allPrinters(), false);
    sortPrinters(shownPrinters(), false);
    orderDue = true;
}

// The seconds until a long list's rows may be put in order again; 0 when
// they may now (a short list, the first build, what the user asked for).
time_t relayout_wait(int n, bool asked, time_t now)
{
    if (n <= kLongList || !st.built || asked || now - st.lastLayout >= kLongListSeconds)
        return 0;
    return kLongListSeconds - (now - st.lastLayout);
}

void destroy_row(const PrinterNode* p)
{
    RowRecord* r = find_record(p->number);
    if (!r)
        return;
    rows_forget(*r);
    if (StatusNode* status = get_status_node(p))
        status->words[0] = nullptr;
    records.erase(p->number);
}

// The windows that show the printer's state: the graphical window (its
// extended status, picture and icon) and the operator-panel window's icon.
void refresh_windows(NodePtr* node, PrinterNode* p, bool error)
{
    // The graphical window: extended-status lists, picture and icon.
    refreshPrinterWindow(node);
    PanelNode* panel = get_panel_node(p);
    if (panel && panel->open_on_screen) {
        Widget shell = static_cast<Widget>(panel->open_on_screen);
        while (shell && !XtIsShell(shell))
            shell = XtParent(shell);
        if (Pixmap icon = picture_pixmap(shell, get_icon_dir(), error ? "fperror" : "fpicon",
                                         nullptr, nullptr))
            set_icon_picture(shell, icon);
    }
}

// The printer added by the user whose row is due, or 0. While the added
// flag is set every reply names its printer; a printer that has its row
// already is only reporting.
uint32_t new_row_due()
{
    uint32_t number = lastReplyPrinter();
    if (!printerAdded() || HostListGiven || number == 0)
        return 0;
    if (find_record(number)) {
        setLastReplyPrinter(0);
        return 0;
    }
    return number;
}

bool requests_pending()
{
    return new_row_due() != 0 || renameReq.flag || refreshAsked() || refreshSet.active;
}

void progress(int i, int n)
{
    if (st.built || !full_manager())
        return;
    if (n < 176)
        update_status_line(i + 1, 0);
    else if (i != 0 && i / 50 == i % 50)
        update_status_line(i, 1);
}

// One printer of the pass; true when the pass stops there. updated counts
// the rows updated in place.
bool refresh_one(NodePtr* node, int n, int* updated)
{
    PrinterNode* p = printer_of(node);
    if (!p)
        return false;
    StatusNode* status = get_status_node(p);
    bool error = shown_status_severity(status) != 0;
    if (!st.built && st.largeNoticePending && n > 3000) {
        st.largeNoticePending = 0;
        if (full_manager())
            update_status_line(0, 1);
    }
    bool renamed = renameReq.flag && renameReq.number == p->number;
    uint32_t due = new_row_due();
    if (renamed || (due != 0 && due == p->number)) {
        if (renamed)
            renameReq = RenameRequest{};
        else
            setLastReplyPrinter(0);
        // A renamed printer keeps its row, which moves when its label changes.
        update_printer_row(node, error);
        if (full_manager())
            update_status_line(0, 3);
        return true;
    }
    if (!((status && status->changed == 1) || ForceRedraw()))
        return false;
    bool rowUpdate = refreshAsked() != 0;
    bool inSet = refreshSet.active != 0;
    if (st.built || rowUpdate || inSet)
        refresh_windows(node, p, error);
    if (inSet) {
        auto& set = refreshSet.printers;
        set.erase(std::remove(set.begin(), set.end(), p->number), set.end());
        if (set.empty())
            refreshSet = RefreshSet{};
        update_printer_row(node, error);
        ++*updated;
    } else if (rowUpdate) {
        if (refreshedPrinter() == p->number)
            update_printer_row(node, error);
        clearRefreshAsked();
        if (full_manager())
            update_status_line(0, 3);
        return true;
    } else if (st.built) {
        update_printer_row(node, error);
        ++*updated;
    } else {
        destroy_row(p);
        create_printer_row(node, error);
    }
    return false;
}

void schedule_pass(unsigned long milliseconds);

void relayout_due(XtPointer, XtIntervalId*)
{
    relayoutTimer = 0;
    schedule_pass(0);
}

// One pass over the printers on view: the first build, a request that names
// one printer, or the updates of the printers whose status changed (at most
// kRowsPerPass rows; a pass cut short goes on from a short timer).
void refresh_pass(NodeList* list)
{
    int n = list->last + 1;
    if (!st.built) {
        if (st.building)
            return;
        st.building = 1;
    }
    time_t now = std::time(nullptr);
    if (st.clockResetPending) {
        st.clockResetPending = 0;
        st.lastLayout = now;
    }
    // What the user asked for is drawn in this pass, whole.
    bool asked = requests_pending() || ForceRedraw();
    int from = passUnfinished && st.built && !asked ? resumeAt : 0;
    passUnfinished = 0;
    rows_container();
    if (st.watchPending) {
        st.watchPending = 0;
        set_busy_cursor(0, get_main_shell());
    }
    if (!st.built && n >= 700 && full_manager())
        update_status_line(0, 5);
    if (!st.built || new_row_due() != 0 || renameReq.flag) {
        sortPrinters(allPrinters(), false);
        sortPrinters(shownPrinters(), false);
    }
    if (!st.built && full_manager())
        update_status_line(0, 2);
    int updated = 0;
    bool stopped = false;
    // Every printer once, from where a pass cut short stopped.
    for (int k = 0; k < n; ++k) {
        int i = (from + k) % n;
        stopped = refresh_one(list->items[i], n, &updated);
        if (stopped)
            break;
        progress(i, n);
        if (st.built && !asked && updated >= kRowsPerPass && k < n - 1) {
            passUnfinished = 1;
            resumeAt = (i + 1) % n;
            schedule_pass(kNextPassMs);
            break;
        }
    }
    // A reply of a printer that is not on view makes no row.
    if (!stopped && !passUnfinished && new_row_due() != 0)
        setLastReplyPrinter(0);
    if (!relabelled.empty() || orderDue) {
        if (time_t wait = relayout_wait(n, asked, std::time(nullptr))) {
            if (relayoutTimer == 0)
                relayoutTimer = add_timeout(static_cast<unsigned long>(wait) * 1000,
                                            relayout_due, nullptr);
        } else {
            move_relabelled_rows();
            place_rows();
            st.lastLayout = std::time(nullptr);
        }
    }
    if (!st.built) {
        // The rows go on the screen together: one layout of the list.
        rows_show();
        if (full_manager())
            update_status_line(0, 3);
        st.built = 1;
        st.building = 0;
        setPrinterListDrawn(1);
    }
}

void pass_due(XtPointer, XtIntervalId*)
{
    redrawTimer = 0;
    if (NodeList* list = shownPrinters())
        refresh_pass(list);
}

void schedule_pass(unsigned long milliseconds)
{
    if (redrawTimer == 0)
        redrawTimer = add_timeout(milliseconds, pass_due, nullptr);
}

}  // namespace

void set_printer_list_heading()
{
    char* name = NLSFormat(msg::GENPrinterName);
    char* port = NLSFormat(msg::QVPort);
    char* description = NLSFormat(msg::QVPrinterDescription);
    char* status = NLSFormat(msg::GENStatus);
    char heading[512];
    std::snprintf(heading, sizeof heading, "%-21.21s    %-4.4s  %-22.22s %s", name, port,
                  description, status);
    NLSFree(name);
    NLSFree(port);
    NLSFree(description);
    NLSFree(status);
    set_title_text(heading);
}

void refresh_printer_list(NodeList* list)
{
    if (!list)
        list = shownPrinters();
    if (!list || get_scrolled_window() == nullptr)
        return;
    // Once the list stands, changed printers wait for the redraw timer;
    // what a request names, and a forced redraw, are drawn at once.
    if (st.built && !requests_pending() && !ForceRedraw()) {
        schedule_pass(kRedrawDelayMs);
        return;
    }
    refresh_pass(list);
}

void close_printer_status(NodePtr* node)
{
    PrinterNode* p = printer_of(node);
    if (!p)
        return;
    destroy_row(p);
    if (full_manager())
        update_status_line(0, 3);
    StatusNode* status = get_status_node(p);
    if (status && status->registered)
        stop_status_monitor(p, qvCallback);
}

void select_printer_row(NodePtr* node)
{
    PrinterNode* p = printer_of(node);
    if (!p)
        return;
    uint32_t before = st.selected;
    set_current_printer_id(p->number);
    st.selected = p->number;
    // The rows take their colours from the current printer.
    if (before != 0 && before != p->number)
        if (RowRecord* old = find_record(before))
            rows_redraw(*old);
    if (RowRecord* r = find_record(p->number))
        rows_redraw(*r);
    TraceLine("printer selected %u\n", unsigned(p->number));
}

void reveal_printer_row(NodePtr* node)
{
    const PrinterNode* p = printer_of(node);
    if (RowRecord* r = p ? find_record(p->number) : nullptr)
        rows_reveal(*r);
}

Widget printer_panel_button(const PrinterNode* printer)
{
    RowRecord* r = printer ? find_record(printer->number) : nullptr;
    return r ? rows_panel_button(*r) : nullptr;
}

void request_row_rename(uint32_t number)
{
    renameReq = RenameRequest{1, number};
}

void request_row_refresh_set(const unsigned* selection)
{
    refreshSet = RefreshSet{};
    for (unsigned i = 1; selection && i <= selection[0]; ++i)
        refreshSet.printers.push_back(selection[i]);
    refreshSet.active = refreshSet.printers.empty() ? 0 : 1;
}
