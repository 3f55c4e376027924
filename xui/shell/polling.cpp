// start_polling, pollServer and the printer-graphic time-out.
#include "xui/shell/polling.h"

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "client/qvapi.h"
#include "client/trace.h"
#include "model/printer_load.h"
#include "model/status.h"
#include "runtime/command_table.h"
#include "runtime/trace_file.h"
#include "xui/printer/printer_rows.h"
#include "xui/shell/app_state.h"
#include "xui/shell/event_loop.h"
#include "xui/shell/server_probe.h"

namespace {

int firstCall = 1;
int busy = 0;
int pollCount = 0;
XtIntervalId timeoutId = 0;
// When the armed time-out fires.
std::chrono::steady_clock::time_point armedDue;

// Traces go to standard output, only with "-debug" tracing time-outs: one
// comes with every datagram sent, millions for a long list's registrations
// ("-debug:1" leaves them out with the protocol's dumps).
__attribute__((format(printf, 1, 2))) void trace(const char* format, ...)
{
    if ((unsigned(DebugLevel) & TRACE_TIMEOUTS) == 0)
        return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

void poll_timer(XtPointer, XtIntervalId*)
{
    // The toolkit has let go of the time-out that fired: were its id kept
    // (a nested call returns at once), a later removal could take another
    // time-out that the toolkit made with the same record, such as the
    // printer rows' redraw.
    timeoutId = 0;
    pollServer(0, 0);
}

void client_input(XtPointer, int*, XtInputId*)
{
    refreshPrinterScreen(0);
}

void open_graphic_timer(XtPointer data, XtIntervalId*)
{
    open_printer_graphic(static_cast<NodePtr*>(data));
}

void arm(uint32_t ms, std::chrono::steady_clock::time_point due)
{
    timeoutId = add_timeout(ms, poll_timer, nullptr);
    armedDue = due;
}

// A call before a send: the library's tables are looked at once the
// sends in hand are made (a time-out of 0 ms), not at every send, so that
// a burst of requests (View Printers ending thousands of registrations)
// costs one look however many are under way; the new request is in the
// tables by then.
void look_after_sends()
{
    const auto now = std::chrono::steady_clock::now();
    if (timeoutId != 0 && armedDue <= now) {
        trace("%d,2:Time out kept. Proc %d\n", pollCount, (int)timeoutId);
        return;
    }
    if (timeoutId != 0) {
        trace("%d: Time out removed. Proc: %d\n", pollCount, (int)timeoutId);
        remove_timeout(timeoutId);
    }
    arm(0, now);
}

}  // namespace

void start_polling()
{
    set_printer_list_heading();
    trace("Time Starting\n");
    pollServer(1, 0);
    int fd = qv_client_socket();
    if (fd >= 0)
        XtAppAddInput(xui_app_context(), fd, reinterpret_cast<XtPointer>(XtInputReadMask),
                      client_input, nullptr);
    else
        trace("No client socket: replies are not watched\n");
    start_server_probe();
}

void pollServer(int data, unsigned long)
{
    if (firstCall) {
        firstCall = 0;
        if (RunningCommand().full_manager) {
            trace("The program is corvane allow polling\n");
        } else {
            busy = 1;
            trace("The program is not corvane don't allow polling\n");
        }
    }
    if (busy) {
        trace("Time %d: In pollServer already. Proc %d Data %d\n", pollCount, (int)timeoutId, data);
        return;
    }
    busy = 1;
    pollCount++;
    trace("%d,1:Time Check. Proc %d Data %d\n", pollCount, (int)timeoutId, data);
    if (data != 0) {
        look_after_sends();
        busy = 0;
        return;
    }
    // The time-out fired (poll_timer let go of its id): the library runs
    // what is due and names its next deadline.
    uint32_t ms = 0;
    qv_next_timeout_ms(&ms);
    // Time-outs may have ended registrations: room for refused printers.
    // While they wait for numbers at rest, nothing else would call again.
    watch_refused_printers();
    if (refused_printers_wait_for_time() && (ms == 0 || ms > kRefusedLookMs))
        ms = kRefusedLookMs;
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    if (ms == 0) {
        trace("%d:Time out turned off\n", pollCount);
    } else {
        trace("%d,1:Time out changed to: %u Proc: %d\n", pollCount, ms, (int)timeoutId);
        arm(ms, due);
        trace("%d,2:Time out changed to: %u Proc: %d\n", pollCount, ms, (int)timeoutId);
    }
    trace("%d,2:Time Check. Proc %d Data %d\n", pollCount, (int)timeoutId, data);
    busy = 0;
}

void schedule_printer_graphic(NodePtr* printer)
{
    add_timeout(2000, open_graphic_timer, printer);
}
