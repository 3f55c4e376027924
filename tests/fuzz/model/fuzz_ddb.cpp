// Fuzz target: the definition-database reader over arbitrary bytes, then a
// deep copy and free of every node read.
#include <cstdio>

#include "model/read_nodes.h"
#include "runtime/nls.h"

void test_show_message(const char*, int, const char*, const char*) {}
// Registered as the program's ShowMessage before any input runs.
const bool testMessageSinkSet = (SetMessageSink(test_show_message), true);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader reports refused blocks on the standard-error stream; send
    // that stream elsewhere, leaving descriptor 2 to libFuzzer's and the
    // sanitizers' reports.
    if (FILE* quiet = fopen("/dev/null", "w"))
        stderr = quiet;
    if (!freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NodePtr* top = read_node_buffer(data, size, "fuzz.b");
    if (!top)
        return 0;
    MenuNode* menu = static_cast<MenuNode*>(top->data);
    for (int i = 0; i < menu->no_of_items; ++i) {
        NodePtr* copy = copy_node_ptr(&menu->items[i]);
        free_node_ptr(copy, 0);
    }
    free_node_file(top);
    return 0;
}
