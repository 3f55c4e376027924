// Key/value pair lists with owned texts; keys compare null-safely.
#include "model/pairs.h"

#include <cstdlib>

#include "model/memory.h"

PairList* create_pair(const char* key, const char* value)
{
    // When alloc_memory fails, null comes back before either text is copied, so nothing needs
    // releasing.
    PairList* item = static_cast<PairList*>(alloc_memory(sizeof(PairList)));
    if (!item)
        return nullptr;
    // Key and value are duplicated, so the list owns its texts and the caller may release its own
    // strings afterwards; releaseItem later frees both copies with free.
    item->key = dup_string(key);
    item->value = dup_string(value);
    return item;
}

PairList* append_pair(const char* key, const char* value, PairList* list)
{
    // The tail is found by walking from the head on every call, so building a list of n pairs by
    // appending costs n² steps. With a null list the new item itself becomes the head, which is
    // how copy_pair_list starts from nullptr.
    PairList* item = create_pair(key, value);
    if (!list)
        return item;
    PairList* tail = list;
    while (tail->next)
        tail = tail->next;
    tail->next = item;
    return list;
}

PairList* copy_pair_list(const PairList* list)
{
    PairList* copy = nullptr;
    for (; list; list = list->next)
        copy = append_pair(list->key, list->value, copy);
    return copy;
}

PairList* find_pair(const char* key, PairList* list)
{
    // The first matching item wins, so with duplicate keys get_pair_value, set_pair_value and
    // take_pair act only on the earliest one.
    for (; list; list = list->next)
        if (compare_strings(list->key, key) == 0)
            return list;
    return nullptr;
}

const char* get_pair_value(const char* key, PairList* list)
{
    PairList* item = find_pair(key, list);
    return item ? item->value : nullptr;
}

PairList* set_pair_value(const char* key, const char* value, PairList* list)
{
    PairList* item = find_pair(key, list);
    if (!item)
        return append_pair(key, value, list);
    // The new value is copied before the old one is freed, so passing the item's own value text as
    // value still works.
    char* copy = dup_string(value);
    free(item->value);
    item->value = copy;
    return list;
}

namespace {

void releaseItem(PairList* item)
{
    free(item->key);
    free(item->value);
    free_memory(item);
}

}  // namespace

char* take_pair(const char* key, PairList** list)
{
    if (!list || !*list)
        return nullptr;
    PairList* previous = nullptr;
    for (PairList* item = *list; item; previous = item, item = item->next) {
        if (compare_strings(item->key, key) != 0)
            continue;
        // The value is duplicated before the item is released, so the caller gets its own copy to
        // free. Null is returned for a null list pointer, an empty list or a missing key.
        char* value = dup_string(item->value);
        // Unlinking the head has no previous item, so *list itself is moved on to the second item.
        if (previous)
            previous->next = item->next;
        else
            *list = item->next;
        releaseItem(item);
        return value;
    }
    return nullptr;
}

void free_pair_list(PairList* list)
{
    while (list) {
        PairList* next = list->next;
        releaseItem(list);
        list = next;
    }
}
