// Fuzz target: the definition-database reader over a file of arbitrary
// bytes, then a deep copy and free of every node read.
#include <cstdio>
#include <string>

#include "model/read_nodes.h"
#include "tests/fuzz/model/fuzz_support.h"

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
    fuzzWrite("fuzz.b", data, size);
    const std::string path = fuzzPixmapDir() + "/fuzz.b";
    NodePtr* top = read_node_file(path.c_str());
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
