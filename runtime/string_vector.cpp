// StringVector: owned texts in a slot array that grows by 500 slots.
#include "runtime/string_vector.h"

#include <cstdlib>
#include <cstring>

namespace {
// Slots added at each growth: a new vector has 500, and the 501st add grows it to 1000.
constexpr unsigned kGrowth = 500;
}

// Answers 1 with *out set, or 0 with *out null when either allocation fails; calloc leaves count
// at 0.
int StringVectorCreate(StringVector** out)
{
    *out = nullptr;
    auto* v = static_cast<StringVector*>(std::calloc(1, sizeof(StringVector)));
    if (v == nullptr)
        return 0;
    v->items = static_cast<char**>(std::calloc(kGrowth, sizeof(char*)));
    if (v->items == nullptr) {
        std::free(v);
        return 0;
    }
    v->capacity = kGrowth;
    *out = v;
    return 1;
}

int StringVectorAdd(StringVector* v, const char* text)
{
    if (v == nullptr || text == nullptr)
        return 0;
    // Grows only when full; a failed realloc leaves items and capacity as they were, so the vector
    // stays usable.
    if (v->count + 1 > v->capacity) {
        unsigned capacity = v->capacity + kGrowth;
        auto* items = static_cast<char**>(std::realloc(v->items, capacity * sizeof(char*)));
        if (items == nullptr)
            return 0;
        v->items = items;
        v->capacity = capacity;
    }
    // Stores its own copy, so the caller keeps text; a failed copy adds nothing, though the slots
    // may already have grown.
    char* copy = strdup(text);
    if (copy == nullptr)
        return 0;
    v->items[v->count++] = copy;
    return 1;
}

bool StringVectorRemove(StringVector* v, const char* text)
{
    if (v == nullptr || text == nullptr)
        return false;
    for (unsigned i = 0; i < v->count; i++) {
        if (std::strcmp(v->items[i], text) != 0)
            continue;
        std::free(v->items[i]);
        // Only the first equal text goes; later pointers shift down one, keeping their order
        // (count 3, i 0: two pointers move).
        std::memmove(&v->items[i], &v->items[i + 1], (v->count - i - 1) * sizeof(char*));
        v->count--;
        return true;
    }
    return false;
}

bool StringVectorContains(const StringVector* v, const char* text)
{
    if (v == nullptr || text == nullptr)
        return false;
    for (unsigned i = 0; i < v->count; i++)
        if (std::strcmp(v->items[i], text) == 0)
            return true;
    return false;
}

void StringVectorFree(StringVector** v)
{
    if (v == nullptr || *v == nullptr)
        return;
    for (unsigned i = 0; i < (*v)->count; i++)
        std::free((*v)->items[i]);
    std::free((*v)->items);
    std::free(*v);
    *v = nullptr;
}

void StringVectorSort(StringVector* v)
{
    if (v == nullptr)
        return;
    // Exchange sort in place by strcmp, in byte order, with quadratic comparisons.
    for (unsigned i = 0; i + 1 < v->count; i++)
        for (unsigned j = i + 1; j < v->count; j++)
            if (std::strcmp(v->items[i], v->items[j]) > 0) {
                char* t = v->items[i];
                v->items[i] = v->items[j];
                v->items[j] = t;
            }
}

int StringVectorAppend(StringVector* target, const StringVector* source)
{
    if (target == nullptr)
        return 0;
    if (source == nullptr)
        return 1;
    // A failed add stops here, with the texts before it already in target.
    for (unsigned i = 0; i < source->count; i++)
        if (!StringVectorAdd(target, source->items[i]))
            return 0;
    return 1;
}

int StringVectorMove(StringVector* target, StringVector** source)
{
    if (source == nullptr)
        return 0;
    if (!StringVectorAppend(target, *source))
        return 0;
    // Source is freed only after every text was copied; on failure it stays whole while target may
    // hold part of it.
    StringVectorFree(source);
    return 1;
}
