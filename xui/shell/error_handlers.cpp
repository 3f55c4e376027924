// X and Xt error handlers and the reports they keep for the message window.
#include "xui/shell/error_handlers.h"

#include <cstdio>
#include <deque>
#include <string>

#include "runtime/nls.h"
#include "runtime/program_exit.h"
#include "runtime/trace_file.h"
#include "xui/shell/message_window.h"

namespace {

// Reports wait here, oldest first, from when a handler keeps them until flush_error_reports hands
// them to the message window; the X error handler only adds to this queue and never writes to the
// window itself.
std::deque<std::string> reports;

// The text is formatted into message number's template, with a null text treated as empty; if
// formatting yields nothing, an empty report is still kept, so a report is never lost.
void keep(int number, const char* text)
{
    char* formatted = NLSFormat(number, text ? text : "");
    reports.emplace_back(formatted ? formatted : "");
    NLSFree(formatted);
}

}  // namespace

int x_error_handler(Display* display, XErrorEvent* event)
{
    // Without debug output, X errors are dropped and nothing is queued.
    if (DebugLevel == 0)
        return 0;
    char text[8192];
    // Starting empty keeps the buffer a terminated string even if XGetErrorText writes nothing
    // into it.
    text[0] = '\0';
    XGetErrorText(display, event->error_code, text, sizeof text);
    keep(msg::QVXError, text);
    return 0;
}

void xt_error_handler(String message)
{
    char* formatted = NLSFormat(msg::QVXtError, message ? message : "");
    // Flushing stdout first puts anything already printed ahead of the error text on stderr.
    std::fflush(stdout);
    std::fputs(formatted ? formatted : "", stderr);
    NLSFree(formatted);
    ProgramExit(-1);
}

void xt_warning_handler(String message)
{
    if (DebugLevel != 0)
        keep(msg::QVXtWarning, message);
}

void install_error_handlers(XtAppContext context)
{
    XSetErrorHandler(x_error_handler);
    XtAppSetErrorHandler(context, xt_error_handler);
    XtAppSetWarningHandler(context, xt_warning_handler);
}

void flush_error_reports()
{
    while (!reports.empty()) {
        // Each report is moved out and popped before append_message runs, and the loop tests for
        // emptiness again each time; a report kept while append_message runs is therefore appended
        // in this same call.
        std::string text = std::move(reports.front());
        reports.pop_front();
        append_message(text.c_str());
    }
}
