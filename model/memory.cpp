// The node store's retrying allocator and null-safe string helpers.
#include "model/memory.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "runtime/nls.h"

namespace {

// The heap request and the sleep are pointers so that set_alloc_hooks can put test doubles in
// their place.
void* (*heapRequest)(size_t) = malloc;
unsigned (*pauseFor)(unsigned) = sleep;

}  // namespace

void set_alloc_hooks(void* (*heap)(size_t), unsigned (*pause)(unsigned))
{
    heapRequest = heap ? heap : malloc;
    pauseFor = pause ? pause : sleep;
}

void* alloc_memory(size_t size)
{
    if (size == 0)
        return nullptr;
    void* block = heapRequest(size);
    // A refused request is retried after sleeps of 5 to 15 seconds.
    for (unsigned wait = 5; !block && wait <= 15; ++wait) {
        // Each retry shows the failure first, so a heap that keeps refusing shows it eleven times,
        // after waits of 5, 6, up to 15 seconds.
        NLSShow(msg::VNTMemoryFailed, MESSAGE_ERROR, "MAF", nullptr);
        pauseFor(wait);
        block = heapRequest(size);
    }
    if (!block) {
        NLSShow(msg::GENInternalMemoryError, MESSAGE_ERROR, "IME", nullptr, "createmem", __LINE__);
        return nullptr;
    }
    // Zero-filled so that a new record's pointers start null and its counts 0.
    memset(block, 0, size);
    return block;
}

void free_memory(void* block)
{
    free(block);
}

char* alloc_string(size_t n, const char* text)
{
    // The buffer is zero-filled, so strncpy leaves it terminated even when text has n or more
    // characters; a null text gives an empty string.
    char* buffer = static_cast<char*>(alloc_memory(n + 1));
    if (buffer && text)
        strncpy(buffer, text, n);
    return buffer;
}

int* alloc_counted_array(int n)
{
    if (n <= 0)
        return nullptr;
    int* array = static_cast<int*>(alloc_memory(sizeof(int) * size_t(n)));
    // The first int counts the others: n = 4 gives {3, 0, 0, 0}.
    if (array)
        array[0] = n - 1;
    return array;
}

char* copy_bytes(const void* bytes, size_t n)
{
    if (!bytes || n == 0)
        return nullptr;
    // The extra byte stays zero from alloc_memory, so the copy also reads as a string.
    char* block = static_cast<char*>(alloc_memory(n + 1));
    if (block)
        memcpy(block, bytes, n);
    return block;
}

char* dup_string(const char* text)
{
    // strdup calls malloc itself, without the hook or the retries of alloc_memory.
    return text ? strdup(text) : nullptr;
}

OutsideChars dup_outside(OutsideRef text)
{
    return OutsideChars(dup_string(text.bytes()));
}

int compare_strings(const char* a, const char* b)
{
    if (a && b)
        return strcmp(a, b);
    if (!a && !b)
        return 0;
    return a ? -1 : 1;
}

size_t string_length(const char* text)
{
    return text ? strlen(text) : 0;
}
