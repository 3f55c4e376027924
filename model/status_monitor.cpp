// Starting and stopping the server's status reports for a printer.
#include <initializer_list>

#include "client/qvapi.h"
#include "model/status.h"

void start_status_monitor(PrinterNode* printer, RequestCallback callback)
{
    StatusNode* status = get_status_node(printer);
    // Each registration holds a request number while it lasts: past the
    // library's share of them the printer stays unregistered (a lister
    // registers it once others have ended).
    if (!status || status->registered || qv_kept_sessions() >= QV_MOST_KEPT_SESSIONS)
        return;
    qv_register_status(&printer->info->address, callback, intptr_t(printer->number));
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
