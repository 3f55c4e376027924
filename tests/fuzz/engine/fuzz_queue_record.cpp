// Fuzz target: the reader of the record an unfinished queue command leaves
// (read as outside input, though only root writes it). The input is the
// record's text: the reader takes exactly the texts the commands write and
// sets anything else aside; a record written is read back as it was.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/queue_record.h"
#include "fuzz_support.h"

namespace {

// The queue whose record is read.
const StoreName& queue()
{
    static const StoreName name = *StoreName::tested("q");
    return name;
}

std::string recordText(const QueueRecord& r)
{
    return "command=" + r.command + "\nprinting=" + (r.printing ? "1" : "0") +
           "\nspooling=" + (r.spooling ? "1" : "0") + "\nlocal=" + (r.local ? "1" : "0") + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The state directory and its folder of records under the private root.
    fuzz_spooler_root({"/var", "/var/lib"});
    QueueRecord first;
    first.command = "change";
    if (writeQueueRecord(queue(), first) != 0)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz_write(queueRecordPath(queue()), text);
    QueueRecord read;
    RecordRead r = readQueueRecord(queue(), read);
    if (r == RECORD_NONE || (r == RECORD_EMPTY) != text.empty() ||
        (r == RECORD_READ && recordText(read) != text))
        abort();
    if (r == RECORD_BAD) {
        setQueueRecordAside(queue());
        if (queueHasRecord(queue()))
            abort();
    }
    // The input's first byte chooses a record to write and read back.
    unsigned bits = size > 0 ? data[0] : 0;
    QueueRecord written;
    written.command = (bits & 1) ? "remove" : "change";
    written.printing = (bits & 2) != 0;
    written.spooling = (bits & 4) != 0;
    written.local = (bits & 8) != 0;
    QueueRecord back;
    if (writeQueueRecord(queue(), written) != 0 || readQueueRecord(queue(), back) != RECORD_READ ||
        recordText(back) != recordText(written))
        abort();
    return 0;
}
