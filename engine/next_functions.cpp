// The next-function table: filled once at start-up, looked up by exact name
// over all its slots.
#include "engine/next_functions.h"

#include "engine/actions.h"
#include "engine/spooler.h"
#include "engine/vstore.h"
#include "model/memory.h"

namespace {

// Pairs a name that a definition database gives as a page's next with the function that runs it.
// An empty slot has both members null.
struct NextFunctionSlot {
    const char* name;
    NextFunction function;
};

// Every slot starts zeroed because the array is static, so the first slot's null name shows that
// initNextFunctions has not run yet.
NextFunctionSlot table[NEXT_FUNCTION_SLOTS];

}  // namespace

void initNextFunctions()
{
    // The 44 rows fill slots 0 to 43 in this order. A new row needs a free slot below
    // NEXT_FUNCTION_SLOTS. If a name appears twice, the earlier row is the one found.
    const NextFunctionSlot rows[] = {
        {"mkvirdev()", mkvirdev},
        {"chvirdev()", chvirdev},
        {"lsvirdev()", lsvirdev},
        {"rmvirdev()", rmvirdev},
        {"mkvntprt()", mkvntprt},
        {"chvirprt()", chvirprt},
        {"lsvirprt()", lsvirprt},
        {"rmvntprt()", rmvntprt},
        {"get_transports()", get_transports},
        {"get_printer()", get_printer},
        {"get_print_list()", get_print_list},
        {"get_queue_list()", get_queue_list},
        {"get_device_list()", get_device_list},
        {"install_device()", install_device},
        {"install_queue()", install_queue},
        {"process_ip()", process_ip},
        {"popErrorNodeStack()", popErrorNodeStack},
        {"remove_que_dev_quest()", remove_que_dev_quest},
        {"remove_que_dev()", remove_que_dev},
        {"show_que_dev()", show_que_dev},
        {"change_dev_or_que()", change_dev_or_que},
        {"mkbootp()", mkbootp},
        {"add_bootp_entry()", add_bootp_entry},
        {"lpc_status()", lpc_status},
        {"run_old_prog()", run_old_prog},
        {"chvntprt()", chvntprt},
        {"lsvntprt()", lsvntprt},
        {"make_printer_list()", make_printer_list},
        {"make_adapter_list()", make_adapter_list},
        {"printer_area_0()", printer_area_0},
        {"adapter_area_0()", adapter_area_0},
        {"build_information_araea()", build_information_araea},
        {"set_menu()", set_menu},
        {"updvntprt()", updvntprt},
        {"add_printer()", add_printer},
        {"mkvntprt_add()", mkvntprt_add},
        {"reset_current_adapter()", reset_current_adapter},
        {"restart()", restart},
        {"run_new_prog()", run_new_prog},
        {"remove_errors()", remove_errors},
        {"updvntprt_multi()", updvntprt_multi},
        {"add_network_printer()", add_network_printer},
        {"remove_or_refresh()", remove_or_refresh},
        {"updvntprts_start()", updvntprts_start},
    };
    // i carries over from the copy loop, so the clearing loop starts right after the last row and
    // nulls the remaining six slots.
    size_t i = 0;
    for (; i < sizeof rows / sizeof rows[0]; ++i)
        table[i] = rows[i];
    for (; i < NEXT_FUNCTION_SLOTS; ++i)
        table[i] = NextFunctionSlot{nullptr, nullptr};
}

NextFunction findNextFunction(const char* name)
{
    // Scans all slots, empty ones included. A match on an empty slot would still yield a null
    // function, the same result as no match.
    for (const NextFunctionSlot& slot : table)
        if (compare_strings(slot.name, name) == 0)
            return slot.function;
    return nullptr;
}

void runNextFunction(const char* name)
{
    // The table is filled lazily on the first call, detected by the null first name.
    if (table[0].name == nullptr)
        initNextFunctions();
    NextFunction function = findNextFunction(name);
    // A name with no row is ignored and no function runs.
    if (function != nullptr)
        function();
}
