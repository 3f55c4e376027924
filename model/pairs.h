// Key/value pair lists: a singly linked list of owned key and value texts
// (the descriptions of the printer definition databases and similar tables).
#pragma once

struct PairList {
    char* key;
    char* value;
    PairList* next;
};

PairList* create_pair(const char* key, const char* value);
PairList* append_pair(const char* key, const char* value, PairList* list);
PairList* copy_pair_list(const PairList* list);
PairList* find_pair(const char* key, PairList* list);
const char* get_pair_value(const char* key, PairList* list);
PairList* set_pair_value(const char* key, const char* value, PairList* list);
char* take_pair(const char* key, PairList** list);
void free_pair_list(PairList* list);
