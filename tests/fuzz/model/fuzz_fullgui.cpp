// Fuzz target: the fullgui.def reader through the per-type cache, then the
// accessors and a picture laid out from the definition for a printer with a
// configuration and a status shown in side view.
#include <cstdio>
#include <cstring>

#include "model/fullgui_def.h"
#include "model/picture_place.h"
#include "model/status.h"
#include "tests/fuzz/model/fuzz_support.h"

namespace {

PrinterNode* printer = nullptr;
NodePtr* shownEntry = nullptr;
// Keeps the places computed, so that their calls stay.
volatile long long placeSink = 0;

// A printer of type 7 with trays, bins, a duplex unit and print heads, and
// a shown status entry that asks for the side view.
void makePrinter()
{
    PrinterInput inputs[3] = {{{1, 1, 1, 2}, 0, 500, "t"}, {{1, 2, 2, 7}, 0, 250, "t"},
                              {{5, 3, 1, 2}, 0, 100, "m"}};
    PrinterInputList inputList = {3, {&inputs[0], &inputs[1], &inputs[2]}};
    PrinterOutput outputs[2] = {{1, 250, "o"}, {2, 500, "o"}};
    PrinterOutputList outputList = {2, {&outputs[0], &outputs[1]}};
    PrintHead heads[1] = {{7, 1, "h"}};
    PrintHeadList headList = {1, {&heads[0]}};
    PrinterGeneralInfo general = {};
    general.duplex = 1;
    general.inputs = &inputList;
    general.outputs = &outputList;
    general.print_heads = &headList;
    printer = alloc_printer_node();
    printer->info->model_class = 7;
    append_node_list(printer->children, create_full_gui_node(&general, 0));
    create_status_node(printer);
    StatusNode* status = get_status_node(printer);
    shownEntry = parse_status_entry("EA5L1IIT1C1 3 200 1 1", "a", "b");
    append_node_list(status->primary, shownEntry);
    append_node_list(status->informational, parse_status_entry("R39 3 200 1 1", "a", "b"));
    status->shown = static_cast<StatusEntry*>(shownEntry->data);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!freopen("/dev/null", "w", stdout))
        return 0;
    const char types[] = "{ \"1\" \"7 t7 a b c\" }\n";
    fuzzWrite("printers.def", reinterpret_cast<const uint8_t*>(types), sizeof types - 1);
    makePrinter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWrite("t7/fullgui.def", data, size);
    free_full_gui_defs();
    if (!getFullGuiDef(7))
        return 0;
    for (int i = 0; i < fullGuiPanelCount(7); ++i)
        (void)fullGuiPanelRect(7, i);
    for (int i = 0; i < fullGuiBarCount(7); ++i)
        (void)fullGuiBarRect(7, i);
    for (int i = 0; i < fullGuiStatusInfoCount(7); ++i)
        (void)findStatusItem(7, i, "Tray");
    for (int i = 0; i < fullGuiItemCount(7); ++i) {
        (void)fullGuiItemRect(7, i);
        composePictureItems(printer, i);
        NodeList* items = get_full_gui_node(printer)->pictures;
        // Each place is clamped to the int range on its own: added as ints
        // two of them could overflow here, in the harness.
        for (int k = 0; k <= items->last; ++k)
            placeSink = (long long)pieceX(items->items[k]) + pieceY(items->items[k], items);
    }
    // The items refer to the pieces of the definition freed next.
    get_full_gui_node(printer)->pictures->last = -1;
    return 0;
}
