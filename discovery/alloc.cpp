// Retrying allocator: malloc, realloc and calloc that wait and try again.
#include "discovery/alloc.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "discovery/trace.h"

namespace {

// Runs between two attempts: traces the failure when TRACE_ALLOC tracing is on, then sleeps five
// seconds.
void wait_for_memory(const char* what, size_t size)
{
    if (trace_on(TRACE_ALLOC))
        trace_printf("%s of %zu bytes failed, retrying in 5 seconds\n", what, size);
    sleep(5);
}

}  // namespace

void* qv_malloc(size_t size)
{
    for (;;) {
        // A size of zero is asked for as one byte, because malloc(0) may legally return null, and
        // here null has to mean failure.
        void* p = std::malloc(size ? size : 1);
        if (p != nullptr)
            return p;
        wait_for_memory("malloc", size);
    }
}

void* qv_realloc(void* old, size_t size)
{
    for (;;) {
        // After a failed realloc the old block is left as it was, so the next attempt passes it
        // again; a size of zero is asked for as one byte, so the block is not freed.
        void* p = std::realloc(old, size ? size : 1);
        if (p != nullptr)
            return p;
        wait_for_memory("realloc", size);
    }
}

void* qv_calloc(size_t n, size_t size)
{
    for (;;) {
        void* p = std::calloc(n ? n : 1, size ? size : 1);
        if (p != nullptr)
            return p;
        // The product is only used for the trace message.
        wait_for_memory("calloc", n * size);
    }
}

char* qv_strdup(const char* text)
{
    // Copies the terminating zero too; qv_malloc never returns null, so no check is needed.
    size_t n = std::strlen(text) + 1;
    char* p = static_cast<char*>(qv_malloc(n));
    std::memcpy(p, text, n);
    return p;
}
