// ParamList: a singly linked chain of owned name=value entries.
#include "runtime/param_list.h"

#include <cstdlib>
#include <cstring>

namespace {
// The single process-wide list, with the newest entry at the head.
ParamEntry* head = nullptr;
// ParamListGet returns this for a missing name, so it never returns null.
const char empty_text[] = "";

bool same(const char* a, const char* b)
{
    // A null name matches nothing, not even an entry that was stored from a null name as "".
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

void free_entry(ParamEntry* e)
{
    std::free(e->name);
    std::free(e->value);
    std::free(e);
}
}  // namespace

int ParamListAdd(const char* name, const char* value)
{
    // calloc zeroes the name and value pointers, so free_entry is harmless when a strdup below
    // fails.
    auto* e = static_cast<ParamEntry*>(std::calloc(1, sizeof(ParamEntry)));
    if (e == nullptr)
        return 0;
    // A null name or value is stored as an empty copy.
    e->name = strdup(name ? name : "");
    e->value = strdup(value ? value : "");
    if (e->name == nullptr || e->value == nullptr) {
        free_entry(e);
        return 0;
    }
    e->next = head;
    head = e;
    return 1;
}

ParamEntry* ParamListFind(const char* name)
{
    for (ParamEntry* e = head; e != nullptr; e = e->next)
        if (same(e->name, name))
            return e;
    return nullptr;
}

const char* ParamListGet(const char* name)
{
    ParamEntry* e = ParamListFind(name);
    return e ? e->value : empty_text;
}

int ParamListSet(const char* name, const char* value)
{
    ParamEntry* e = ParamListFind(name);
    if (e == nullptr)
        return ParamListAdd(name, value);
    // The new copy is made before the old value is freed, so on failure the entry keeps its value
    // and 0 is returned.
    char* copy = strdup(value ? value : "");
    if (copy == nullptr)
        return 0;
    std::free(e->value);
    e->value = copy;
    return 1;
}

char* ParamListTake(const char* name)
{
    // link points at whichever pointer refers to e (head or the previous next), so the first entry
    // is unlinked the same way as any other.
    for (ParamEntry **link = &head, *e = head; e != nullptr; link = &e->next, e = e->next) {
        if (!same(e->name, name))
            continue;
        // The value is copied before free_entry releases it.
        char* value = strdup(e->value);
        *link = e->next;
        free_entry(e);
        return value;
    }
    return strdup("");
}

void ParamListFree()
{
    while (head != nullptr) {
        ParamEntry* next = head->next;
        // next is read before the entry is freed; head ends up null, so the list can be filled
        // again.
        free_entry(head);
        head = next;
    }
}

ParamEntry* ParamListHead()
{
    return head;
}
