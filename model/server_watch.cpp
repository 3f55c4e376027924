// The server's liveness as the full manager sees it: the probe (Get
// printers and adapters, whose reply is not read), its answer, and the
// registrations made again once a silent server answers.
#include "model/server_watch.h"

#include <algorithm>
#include <chrono>

#include "client/qvapi.h"
#include "model/model_hooks.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_records.h"
#include "model/status.h"
#include "runtime/program_exit.h"

namespace {

enum ServerLiveness {
    SERVER_LIVE,
    SERVER_SILENT,     // the last probe failed
    SERVER_RESTARTED,  // the server answered error 2
};

ServerLiveness liveness = SERVER_LIVE;
bool waiting = false;

// The printers on view ask the server again for their status reports and
// for the panels that a window shows: a server that was away has lost the
// registrations, or the reports it sent meanwhile.
void renewRegistrations()
{
    NodeList* shown = shownPrinters();
    for (int i = 0; shown && i <= shown->last; ++i) {
        PrinterNode* printer = printer_of(shown->items[i]);
        if (!printer || !printer->info)
            continue;
        if (StatusNode* status = get_status_node(printer)) {
            status->registered = 0;
            start_status_monitor(printer, qvCallback);
        }
        PanelNode* panel = get_panel_node(printer);
        if (panel && (panel->open_on_screen || panel->in_graphical_window)) {
            panel->registered = 1;
            qv_register_panel(&printer->info->address, qvCallback, intptr_t(printer->number));
        }
    }
}

void probeAnswered(void* reply, intptr_t user)
{
    waiting = false;
    const auto* info = static_cast<const ReturnInfo*>(reply);
    if (IsExiting() || info == nullptr)
        return;
    if (info->type == QV_ERROR && info->error.code == QV_ERR_LIBRARY) {
        if (liveness == SERVER_LIVE)
            UpdateStatusLine(0, kStatusLineServerSilent);
        liveness = SERVER_SILENT;
        return;
    }
    if (info->type == QV_ERROR && info->error.code == 2) {
        // The restart question of the printer callbacks.
        liveness = SERVER_RESTARTED;
        UpdateStatusLine(0, kStatusLineServerSilent);
        qvErrors(reply, user);
        return;
    }
    // Any other answer, an error about the request included: the server is there.
    if (liveness == SERVER_SILENT) {
        liveness = SERVER_LIVE;
        renewRegistrations();
        UpdateStatusLine(0, kStatusLineServerBack);
    }
}

}  // namespace

void probeServer()
{
    if (waiting || liveness == SERVER_RESTARTED || IsExiting() || qv_client_socket() < 0)
        return;
    // A send that fails still reaches the callback, from the next timer pass.
    waiting = qv_request_printers_and_adapters(probeAnswered, 0) >= 0;
}

bool serverIsSilent()
{
    return liveness == SERVER_SILENT;
}

uint32_t probeServerWhenDue()
{
    using Clock = std::chrono::steady_clock;
    static Clock::time_point due;
    static bool started = false;
    auto interval = std::chrono::milliseconds(qv_real_ms(kServerProbeInterval));
    Clock::time_point now = Clock::now();
    if (!started) {
        started = true;
        due = now + interval;
    } else if (now >= due) {
        probeServer();
        due = now + interval;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
    return uint32_t(std::max<long long>(left, 1));
}
