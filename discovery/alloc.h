// Retrying allocator of the discovery program: a failed allocation waits five
// seconds and tries again, without limit, so the result is never null.
#pragma once

#include <cstddef>

void* qv_malloc(size_t size);
void* qv_realloc(void* p, size_t size);
void* qv_calloc(size_t n, size_t size);
char* qv_strdup(const char* text);
