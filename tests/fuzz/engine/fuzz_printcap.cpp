// Fuzz target: the printcap reader and editor over an arbitrary printcap
// text: the queues whose blocks it holds, and the removal of each block (and
// of a block of a fixed name).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/printcap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> queues = blockQueuesInText(text);
    queues.push_back("lp");
    size_t tried = 0;
    for (const std::string& queue : queues) {
        if (++tried > 8)
            break;
        std::string edited = text;
        bool removed = removeBlockFromText(edited, queue.c_str());
        // A removal only takes text away; no removal leaves the text as it was.
        if (removed ? edited.size() >= text.size() : edited != text)
            abort();
    }
    return 0;
}
