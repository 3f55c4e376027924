// Starting and stopping the server's status reports for a printer, and the
// printers refused for want of room, asked again as room comes free.
#include <deque>
#include <initializer_list>
#include <unordered_set>

#include "client/qvapi.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_records.h"
#include "model/status.h"
#include "runtime/nls.h"

namespace {

// Printers whose registration was refused for room, in the order asked,
// each once.
std::deque<uint32_t> refused;
std::unordered_set<uint32_t> queued;
// A choice of printers on view was applied and the user has not been told
// yet of the printers it leaves unwatched.
bool tellDue = false;

void queue_refused(uint32_t number)
{
    if (queued.insert(number).second)
        refused.push_back(number);
}

// The queued printer that still needs a registration (on view, not
// registered), or null: the others leave the queue.
PrinterNode* waiting_printer(uint32_t number)
{
    PrinterNode* printer = find_printer_by_number(number, allPrinters());
    StatusNode* status = get_status_node(printer);
    if (!status || status->registered || !list_holds(shownPrinters(), printer))
        return nullptr;
    return printer;
}

// Once no registration ends any more and the registrations held are all
// the library keeps, the printers on view left unwatched stay so: the user
// is told how many, once per choice of printers.
void tell_unwatched()
{
    if (!tellDue || qv_ending_sessions() > 0 || qv_kept_sessions() < QV_MOST_KEPT_SESSIONS)
        return;
    tellDue = false;
    int left = 0;
    for (uint32_t number : refused)
        left += waiting_printer(number) ? 1 : 0;
    if (left > 0)
        NLSShow(msg::QVDprintersunwatched, MESSAGE_INFO, "PNW", nullptr, left,
                QV_MOST_KEPT_SESSIONS);
}

}  // namespace

void start_status_monitor(PrinterNode* printer, RequestCallback callback)
{
    StatusNode* status = get_status_node(printer);
    if (!status || status->registered)
        return;
    // Each registration holds a request number while it lasts: past the
    // library's share of them, or while no number is free, the printer
    // stays unregistered, and is asked for again when room comes free
    // (watch_refused_printers). So does a registration the library could
    // not make after all.
    if (!qv_room_for_registration() ||
        qv_register_status(&printer->info->address, callback, intptr_t(printer->number)) < 0) {
        // Not watched until then (a registration asked again after a
        // time-out no longer waits for its report).
        status->pending = 0;
        queue_refused(printer->number);
        return;
    }
    status->registered = 1;
    status->down = 1;
    status->shown = nullptr;
    for (NodeList* list : {status->primary, status->informational})
        while (list && list->last >= 0)
            list->items[list->last--] = nullptr;
    ++status->pending;
}

void stop_status_monitor(PrinterNode* printer, RequestCallback callback)
{
    StatusNode* status = get_status_node(printer);
    if (!status || !status->registered)
        return;
    qv_unregister_status(&printer->info->address, callback, intptr_t(printer->number));
    status->registered = 0;
    status->pending = 0;
}

void watch_refused_printers()
{
    // A window of registrations a call: the replies they bring call again.
    int budget = qv_load_window();
    while (!refused.empty() && budget > 0 && qv_room_for_registration()) {
        uint32_t number = refused.front();
        refused.pop_front();
        queued.erase(number);
        if (PrinterNode* printer = waiting_printer(number)) {
            mark_status_changed(get_status_node(printer));
            start_status_monitor(printer, qvCallback);
            --budget;
        }
    }
    // The rows follow as changed printers (mark_status_changed): their
    // first reports bring the redraw.
    tell_unwatched();
}

void watch_selection_applied()
{
    tellDue = true;
}

size_t refused_printers()
{
    return refused.size();
}

bool refused_printers_wait_for_time()
{
    return !refused.empty() && qv_kept_sessions() < QV_MOST_KEPT_SESSIONS;
}
