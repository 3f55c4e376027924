// Fuzz target: the reading of an "lpc status <queue>" answer. The input's
// first line is the queue's name, the rest the spooler's answer, cut into
// output lines as the command runner cuts them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/spooler.h"
#include "runtime/string_vector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t nl = text.find('\n');
    std::string queue = text.substr(0, nl);
    std::string answer = nl == std::string::npos ? "" : text.substr(nl + 1);
    StringVector* lines = nullptr;
    if (!StringVectorCreate(&lines))
        return 0;
    while (!answer.empty()) {
        size_t end = answer.find('\n');
        size_t len = end != std::string::npos && end < 1023 ? end + 1
                                                             : std::min<size_t>(answer.size(), 1023);
        StringVectorAdd(lines, answer.substr(0, len).c_str());
        answer.erase(0, len);
    }
    LpcQueueStatus s = readLpcStatus(lines, queue.c_str());
    // A job count is never below "none" (-1); a readable BSD status has its
    // entries on the fourth line.
    if (s.lprngJobs < -1 || (s.bsdReadable && lines->count < 4))
        abort();
    StringVectorFree(&lines);
    return 0;
}
