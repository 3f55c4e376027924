// loadbench: the full manager's load of the server's printers, timed:
// the printer list, every printer's entry asked for as the manager asks
// (five pump passes per printer), and the status reports of the shown
// printers. Prints one line of figures; never fails on a figure.
#include <chrono>
#include <cstdio>

#include "client/qvapi.h"
#include "model/nodes.h"
#include "model/printer_lists.h"
#include "model/printer_load.h"
#include "model/printer_records.h"
#include "client/server_wait.h"
#include "model/status.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/program_mode.h"

namespace {

// The figures alone go to the output: messages are dropped; no front end
// is registered, so nothing is drawn.
void quiet(const char*, int, const char*, const char*) {}

double since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

bool reported(int i)
{
    StatusNode* s = get_status_node(printer_of(allPrinters()->items[i]));
    return s && !s->pending;
}

// Every printer's status has been reported. The printers before the
// cursor have had theirs (a report stays), so the test that the pump runs
// after every batch of datagrams costs what the reports since the last one
// cost, not a walk of the whole list.
bool allReported()
{
    static int cursor = 0;
    NodeList* all = allPrinters();
    while (cursor <= all->last && reported(cursor))
        ++cursor;
    return cursor > all->last;
}

// Printers whose status has not been reported yet.
int unreported()
{
    int n = 0;
    for (int i = 0; i <= allPrinters()->last; ++i)
        n += reported(i) ? 0 : 1;
    return n;
}

}  // namespace

int main()
{
    SetMessageSink(quiet);
    NLSFillTable();
    FillProgramNames();
    SetProgramModeForTest(MODE_CORVANE);
    SetDisplayMode(DISPLAY_STDERR);
    create_printer_lists();
    OutsideRef version = nullptr;
    if (qv_register_client("127.0.0.1", 0, &version) != 1 || qv_get_tag_definitions() != 1) {
        std::printf("load: no server\n");
        return 0;
    }
    auto start = std::chrono::steady_clock::now();
    loadPrinterList();
    double list = since(start);
    NodeList* all = allPrinters();
    for (int i = 0; i <= all->last; ++i)
        append_node_list(shownPrinters(), all->items[i]);
    getPrinterEntries();
    double asked = since(start);
    pumpUntil([] { return get_pending_requests() == 0; }, 300);
    double entries = since(start);
    pumpUntil(allReported, 300);
    double statuses = since(start);
    std::printf("load printers=%d list=%.3f asked=%.3f entries=%.3f statuses=%.3f "
                "missing_entries=%d missing_statuses=%d\n",
                all->last + 1, list, asked, entries, statuses, get_pending_requests(), unreported());
    qv_unregister_client();
    return 0;
}
