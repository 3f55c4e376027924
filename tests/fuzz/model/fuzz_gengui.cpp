// Fuzz target: the GenGui reader and the printer-type table, with the input
// as printers.def.
#include <cstdio>

#include "model/gengui.h"
#include "tests/fuzz/model/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWrite("printers.def", data, size);
    set_model_root(fuzzRoot().c_str());  // empties the type table
    PrinterTypeTable* types = get_printer_types();
    for (int i = 0; i < types->count; ++i)
        (void)get_printer_type_picture(types->rows[i].id, uint8_t(i));
    read_def_file(nullptr);
    return 0;
}
