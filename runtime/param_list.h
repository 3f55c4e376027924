// ParamList: the program's one list of name=value entries; new entries go to
// the head, so the newest entry of a name is found first.
#pragma once

struct ParamEntry {
    char* name;
    char* value;
    ParamEntry* next;
};

int ParamListAdd(const char* name, const char* value);
ParamEntry* ParamListFind(const char* name);
// The value of the first entry with that name, or a shared empty text (not a
// copy; never freed by the caller).
const char* ParamListGet(const char* name);
int ParamListSet(const char* name, const char* value);
// A new copy of the value of the first entry with that name, which is
// removed; a new empty text when there is none. The caller frees the result.
char* ParamListTake(const char* name);
void ParamListFree();
// The head of the list, for walking it in list order.
ParamEntry* ParamListHead();
