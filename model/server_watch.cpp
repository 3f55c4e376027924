// The server's liveness as the full manager sees it: the probe (Get
// printers and adapters, whose reply is not read), its answer, and the
// registrations made again once a silent server answers.
#include "model/server_watch.h"

#include <poll.h>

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

using Clock = std::chrono::steady_clock;

ServerLiveness liveness = SERVER_LIVE;
bool waiting = false;
// While a probe waits: when its answer is due, the server's datagrams
// taken until then, and whether the server was counted silent for want of
// an answer.
Clock::time_point answerDue;
unsigned long datagramsSeen = 0;
bool overdue = false;

Clock::time_point answerDueFromNow()
{
    return Clock::now() + std::chrono::milliseconds(qv_real_ms(kServerAnswerWait));
}

// How soon an answer that has arrived but is not yet read is looked for
// again: the front end's loop reads it first.
constexpr std::chrono::milliseconds kUnreadRecheck{100};

void becomeSilent()
{
    if (liveness == SERVER_LIVE)
        UpdateStatusLine(0, kStatusLineServerSilent);
    liveness = SERVER_SILENT;
}

// A datagram waits on the client socket: a busy front end has not read
// what the server sent, perhaps the answer itself.
bool datagramUnread()
{
    pollfd p{qv_client_socket(), POLLIN, 0};
    return p.fd >= 0 && poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

// The printers on view ask the server again for their status reports and
// for the panels that a window shows: a server that was away has lost the
// registrations, or the reports it sent meanwhile. A panel registration it
// may have kept is undone first, so that the window's closing undoes the
// one left.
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
            if (panel->registered)
                qv_unregister_panel(&printer->info->address, qvCallback,
                                    intptr_t(printer->number));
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
        becomeSilent();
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
    answerDue = answerDueFromNow();
    datagramsSeen = qv_server_datagrams();
    overdue = false;
}

bool serverIsSilent()
{
    return liveness == SERVER_SILENT;
}

uint32_t probeServerWhenDue()
{
    static Clock::time_point nextProbe;
    static bool started = false;
    auto interval = std::chrono::milliseconds(qv_real_ms(kServerProbeInterval));
    Clock::time_point now = Clock::now();
    if (!started) {
        started = true;
        nextProbe = now + interval;
    } else if (now >= nextProbe) {
        probeServer();
        nextProbe = now + interval;
    }
    Clock::time_point next = nextProbe;
    if (waiting && !overdue && !IsExiting()) {
        if (now < answerDue) {
            next = std::min(next, answerDue);
        } else if (datagramUnread()) {
            next = std::min(next, now + kUnreadRecheck);
        } else if (qv_server_datagrams() != datagramsSeen) {
            // The server sent meanwhile: it is there, only slow to answer
            // (the request's own time-out still ends the wait).
            answerDue = answerDueFromNow();
            datagramsSeen = qv_server_datagrams();
            next = std::min(next, answerDue);
        } else {
            overdue = true;
            becomeSilent();
        }
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    return uint32_t(std::max<long long>(left, 1));
}
