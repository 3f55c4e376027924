// run_main_loop, drainEvents and the signal-safe time-outs.
#include "xui/shell/event_loop.h"

#include <cerrno>
#include <unistd.h>

#include "model/printer_load.h"
#include "runtime/command_table.h"
#include "runtime/signals.h"
#include "xui/shell/app_state.h"
#include "xui/shell/error_handlers.h"

namespace {

// The most X events served in a row before timers and inputs get their turn.
constexpr int kXEventBatch = 64;

// A handled signal was recorded (its handler wrote to the wake pipe): the
// exit routine runs here, outside the handler.
void signal_arrived(XtPointer, int* fd, XtInputId*)
{
    char buffer[64];
    while (read(*fd, buffer, sizeof buffer) > 0) {
    }
    CheckPendingSignal();
}

}  // namespace

void run_main_loop()
{
    XtAppContext app = xui_app_context();
    if (RunningCommand().full_manager)
        refreshPrinterScreen(0);
    install_error_handlers(app);
    int wake = SignalWakeFd();
    if (wake >= 0)
        XtAppAddInput(app, wake, reinterpret_cast<XtPointer>(XtInputReadMask), signal_arrived,
                      nullptr);
    CheckPendingSignal();
    for (;;) {
        XtAppProcessEvent(app, XtIMAll);
        // The toolkit serves due timers and ready inputs before X events: a
        // server socket that never runs dry, or work that keeps a timer due,
        // would hold the window, so the X events waiting now go next.
        for (int i = 0; i < kXEventBatch && (XtAppPending(app) & XtIMXEvent); ++i)
            XtAppProcessEvent(app, XtIMXEvent);
        flush_error_reports();
    }
}

void drainEvents()
{
    XtAppContext app = xui_app_context();
    if (app == nullptr)
        return;
    while (XtAppPending(app) & XtIMXEvent)
        XtAppProcessEvent(app, XtIMXEvent);
    flush_error_reports();
}

XtIntervalId add_timeout(unsigned long milliseconds, XtTimerCallbackProc proc, XtPointer data)
{
    BlockSignals();
    XtIntervalId id = XtAppAddTimeOut(xui_app_context(), milliseconds, proc, data);
    RestoreSignalMask();
    return id;
}

void remove_timeout(XtIntervalId id)
{
    BlockSignals();
    XtRemoveTimeOut(id);
    RestoreSignalMask();
}
