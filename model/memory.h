// Node-store memory: the retrying allocator every constructor uses, and the
// null-safe string helpers. Blocks from alloc_memory are zero-filled and are
// released with free_memory.
#pragma once

#include <cstddef>

#include "runtime/outside_field.h"

// A zero-filled block of size bytes, or null (size 0, or the heap still
// refused after eleven retries with message 535 and a final message 301).
void* alloc_memory(size_t size);
// Releases a block of the heap; null does nothing.
void free_memory(void* block);

// A zero-filled buffer of n + 1 bytes holding at most n characters of text.
char* alloc_string(size_t n, const char* text);
// n ints, the first holding n - 1, the rest 0.
int* alloc_counted_array(int n);
// n bytes and a zero byte; null when n is 0 or bytes is null.
char* copy_bytes(const void* bytes, size_t n);
// A heap copy of text; null for null.
char* dup_string(const char* text);
// A heap copy of outside text, as outside text; null for null.
OutsideChars dup_outside(OutsideRef text);
// Byte-wise comparison; a null text sorts after every text.
int compare_strings(const char* a, const char* b);
// Length of text; 0 for null.
size_t string_length(const char* text);

// Test seams: the heap request and the sleep between retries. Passing null
// restores malloc and sleep.
void set_alloc_hooks(void* (*heap)(size_t), unsigned (*pause)(unsigned));
