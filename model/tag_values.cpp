// Tag values made from texts (the settings pages and the change command),
// and the copy and release of tag-value lists.
#include <cstdlib>
#include <cstring>

#include "client/tags.h"
#include "model/nodes.h"
#include "model/tag_values.h"
#include "model/trace.h"
#include "runtime/nls.h"

namespace {

// The decimal integer at the start of a text: leading blanks and a sign
// allowed, 0 when there is none.
long leadingNumber(const char* text)
{
    return strtol(text, nullptr, 10);
}

}  // namespace

void decode_tag_value(unsigned index, void* place, const char* text)
{
    unsigned char* bytes = static_cast<unsigned char*>(place);
    const TagDef* def = tag_definition(index);
    if (!place)
        return;
    if (!text || !def) {
        bytes[0] = 0;
        return;
    }
    switch (def->type) {
    case 3: {
        char* copy = dup_string(text);
        memcpy(place, &copy, sizeof copy);
        break;
    }
    case 4: {
        long n = leadingNumber(text);
        if (def->name.bytes() && strcmp(def->name.bytes(), "printer_warranty_2") == 0)
            n -= 1996;
        bytes[0] = static_cast<uint8_t>(n);
        break;
    }
    case 11:
        bytes[0] = static_cast<uint8_t>(leadingNumber(text));
        break;
    case 5:
    case 6:
    case 13: {
        uint16_t v = static_cast<uint16_t>(leadingNumber(text));
        memcpy(place, &v, sizeof v);
        break;
    }
    case 7:
    case 8:
    case 12: {
        uint32_t v = static_cast<uint32_t>(leadingNumber(text));
        memcpy(place, &v, sizeof v);
        break;
    }
    case 9: {
        // A host that gives no record stores 0.0.0.0.
        HostRecord* host = create_host_record(text);
        if (host && host->h_addr_list && host->h_addr_list[0])
            memcpy(place, host->h_addr_list[0], 4);
        else
            memset(place, 0, 4);
        free_host_record(host);
        break;
    }
    case 17:
        // For this type the caller passes the element index itself.
        bytes[0] = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(text));
        break;
    default:
        bytes[0] = 0;
        break;
    }
}

TagValue* create_tag_value(const char* name, const char* text, TagValue* next)
{
    int index = find_tag_by_name(name);
    if (index < 0)
        return nullptr;  // only names of the tag table are given
    TagValue* item = static_cast<TagValue*>(alloc_memory(sizeof(TagValue)));
    if (!item)
        return nullptr;
    item->index = static_cast<uint16_t>(index);
    item->next = next;
    decode_tag_value(unsigned(index), &item->value, text);
    return item;
}

TagValue* append_tag_value_list(TagValue* tail, TagValue* head)
{
    if (!head)
        return tail;
    TagValue* last = head;
    while (last->next)
        last = last->next;
    last->next = tail;
    return head;
}

TagValue* copy_tag_value(const TagValue* item)
{
    if (!item)
        return nullptr;
    TagValue* copy = static_cast<TagValue*>(malloc(sizeof(TagValue)));
    if (!copy) {
        NLSShow(msg::GENInternalMemoryError, MESSAGE_ERROR, "IME", nullptr, "copymem", __LINE__);
        return nullptr;
    }
    *copy = *item;  // a text value is shared with the source
    return copy;
}

void free_tag_value_list(TagValue* list)
{
    free_tag_values(list);
}
