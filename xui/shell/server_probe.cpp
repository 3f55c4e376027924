// The time-out of the server watch: re-armed for when the watch is to run
// again (the next probe, or the end of a probe's wait for its answer).
#include "xui/shell/server_probe.h"

#include "client/qvapi.h"
#include "model/server_watch.h"
#include "xui/shell/event_loop.h"

namespace {

void probe_timer(XtPointer, XtIntervalId*)
{
    add_timeout(probeServerWhenDue(), probe_timer, nullptr);
}

}  // namespace

void start_server_probe()
{
    if (qv_client_socket() >= 0)
        add_timeout(probeServerWhenDue(), probe_timer, nullptr);
}
