// The time-out that sends the server probe every kServerProbeInterval
// seconds of the client library's clock.
#include "xui/shell/server_probe.h"

#include "client/qvapi.h"
#include "model/server_watch.h"
#include "xui/shell/event_loop.h"

namespace {

void probe_timer(XtPointer, XtIntervalId*)
{
    probeServer();
    add_timeout(qv_real_ms(kServerProbeInterval), probe_timer, nullptr);
}

}  // namespace

void start_server_probe()
{
    if (qv_client_socket() >= 0)
        add_timeout(qv_real_ms(kServerProbeInterval), probe_timer, nullptr);
}
