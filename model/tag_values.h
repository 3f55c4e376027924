// Tag values made from texts, and the copy and release of tag-value lists
// (the records are the client library's TagValue).
#pragma once

#include <cstdint>

#include "client/tags.h"

// A value of the named tag decoded from text, in front of next; null for a
// name that the tag table does not hold or when memory runs out.
TagValue* create_tag_value(const char* name, const char* text, TagValue* next);
// Stores the value of text in place by the type of the tag at index. For
// type 17 (index of array) text carries the element index itself.
void decode_tag_value(unsigned index, void* place, const char* text);
// head with tail appended behind its last item.
TagValue* append_tag_value_list(TagValue* tail, TagValue* head);
// A new item with the same index, value and next (a text is shared).
TagValue* copy_tag_value(const TagValue* item);
void free_tag_value_list(TagValue* list);
