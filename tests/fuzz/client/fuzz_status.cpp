// Fuzz target of the status-report decoder and the status texts of the
// trace: the input is Current status data.
#include "client/status_report.h"
#include "client/trace.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_setup();
    StatusReport report;
    if (decode_status_report(data, size, &report) == 0) {
        char text[1024];
        trace_status_text(&report, text, sizeof text);
        free_status_report(&report);
    }
    trace_current_status(data, size);
    return 0;
}
