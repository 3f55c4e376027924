// Fuzz target: the readers of the store's definition files, which lie in
// directories of the spooler's account. The input is a file's text, put as
// a device's and as a queue's definition file (and as a file named by its
// path outside the store): the first line of a tag and the whole file read
// alike, a value never holds a line end, and a file counts as a device's or
// queue's definition exactly when it is of 1 to 4,999 bytes and names it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/queue_folder.h"
#include "engine/vstore.h"
#include "engine/vstore_files.h"
#include "fuzz_support.h"
#include "runtime/param_list.h"

namespace {

void writeAt(const std::string& logical, const std::string& text)
{
    fuzz_write(hostPath(logical), text);
}

// The value of the tag's first line, checked; false when there is none.
bool firstValue(const std::string& path, const char* tag, std::string& value)
{
    value.clear();
    if (readKeyValue(path.c_str(), tag, value) != 0)
        return false;
    if (value.find_first_of(std::string("\n\0", 2)) != std::string::npos || value.size() > 1022)
        abort();
    return true;
}

// Reads the file as the commands do and checks the readers agree.
void readBack(const std::string& path, size_t size)
{
    bool readable = size < static_cast<size_t>(DEFINITION_FILE_LIMIT);
    for (const char* tag : {"device_name", "queue_name", "aliases_list", "pdd"}) {
        std::string value;
        bool found = firstValue(path, tag, value);
        if (found && !readable)
            abort();
        // The whole file as shown: the tag is there when a line has it.
        ParamListFree();
        int loaded = loadDefinitionFile(path.c_str());
        if (loaded != (readable ? 0 : -1) || (found != (ParamListFind(tag) != nullptr)))
            abort();
    }
    ParamListFree();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_spooler_root({"/var", "/var/spool", SPOOL_ROOT, DEVICE_DIR, QUEUE_DIR,
                       "/var/spool/corvane/vir_queues/q1", "/outside"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool fits = size >= 1 && size < static_cast<size_t>(DEFINITION_FILE_LIMIT);
    const std::string outside = "/outside/lp1";
    writeAt(outside, text);
    readBack(outside, size);
    // In the store: a device's and a queue's definition.
    const std::string device = deviceFilePath("lp1"), queue = queueFilePath("q1");
    writeAt(device, text);
    writeAt(queue, text);
    readBack(device, size);
    std::string name;
    bool names = firstValue(device, "device_name", name) && name == "lp1";
    if (isThisType("lp1", DEVICE_TYPE) != (fits && names))
        abort();
    names = firstValue(queue, "queue_name", name) && name == "q1";
    std::string held;
    if (queueDefinitionUsable(QueueFolder(*StoreName::tested("q1")), held, true) != (fits && names))
        abort();
    return 0;
}
