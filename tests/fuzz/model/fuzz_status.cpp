// Fuzz target: status.def loading and the interpretation of a few reports
// against the loaded tables.
#include <cstdio>
#include <cstring>

#include "client/status_report.h"
#include "model/gengui.h"
#include "model/status.h"
#include "tests/fuzz/model/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!freopen("/dev/null", "w", stdout))
        return 0;
    // The printer-type table is written once, before any input; each input rewrites only the
    // status files.
    const char types[] = "{ \"1\" \"7 t7 a b c\" }\n";
    fuzzWrite("printers.def", reinterpret_cast<const uint8_t*>(types), sizeof types - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input is used both as the general status.def and as the one in the t7 folder.
    fuzzWrite("status.def", data, size);
    fuzzWrite("t7/status.def", data, size);
    // The reset comes before the load so that the tables of the previous input do not remain.
    reset_status_tables();
    load_status_tables();

    PrinterNode* printer = alloc_printer_node();
    // An odd first byte gives class 7, an even one 2500, and an empty input 15.
    printer->info->model_class = size ? (data[0] % 2 ? 7 : 2500) : 15;
    create_status_node(printer);
    StatusReport code = {};
    code.kind = 1;
    // The high byte is data[1] and the low byte is the last byte; for example, input 01 02 03
    // gives 0x0203, which is 515.
    code.code = size > 1 ? uint16_t(data[1] << 8 | data[size - 1]) : 5;
    apply_status_report(printer, &code);
    StatusBlock second = {2, 1, 4, 7, 1, 3, nullptr, nullptr};
    // first points on to second, so the report carries two blocks.
    StatusBlock first = {5, 1, 2, 1, 0, 0, nullptr, &second};
    StatusReport blocks = {};
    blocks.kind = 2;
    blocks.blocks = &first;
    apply_status_report(printer, &blocks);
    char description[] = "Unknown\nalert";
    EscapeAlert alert = {3, 0, 8, 1, 0, 808, 0, description, nullptr};
    StatusReport esc = {};
    esc.kind = 4;
    esc.alerts = &alert;
    apply_status_report(printer, &esc);
    (void)status_text(get_status_node(printer));
    // Each input's printer is freed at the end of that input.
    free_printer_node(printer);
    return 0;
}
