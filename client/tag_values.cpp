// Tag values: the data stream of Get and Set tag vars, the TagValue lists
// and the value utilities (printing, text test, range test, release).
//
// Data stream: 16-bit count N, then N entries of 16-bit tag index and a
// value whose bytes follow the type of the definition at that index:
//   1, 2, 18: empty string (00 00) | 3: string | 4, 11, 14, 17: 1 byte |
//   5, 6, 13, 16: 2 bytes | 7, 8, 12, 15: 4 bytes | 9: 4 address bytes |
//   10 and unknown types: none
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/codec.h"
#include "client/tags.h"
#include "client/trace.h"

namespace {

// The byte form of a value in the data stream, chosen by the definition's type.
enum Width { W_NONE, W_EMPTY, W_STRING, W_BYTE, W_WORD, W_LONG, W_IP };

// Maps each type to its value form; Float and unknown types have none.
Width width_of(unsigned type)
{
    switch (type) {
    case TAG_INFORMATION:
    case TAG_INFORMATION_PARAM:
    case TAG_END_ARRAY: return W_EMPTY;
    case TAG_STRING: return W_STRING;
    case TAG_BYTE:
    case TAG_ENUM_BYTE:
    case TAG_MASK_BYTE:
    case TAG_INDEX_OF_ARRAY: return W_BYTE;
    case TAG_INTEGER:
    case TAG_POSITIVE_INTEGER:
    case TAG_ENUM_WORD:
    case TAG_MASK_WORD: return W_WORD;
    case TAG_LONG:
    case TAG_POSITIVE_LONG:
    case TAG_ENUM_LONG:
    case TAG_MASK_LONG: return W_LONG;
    case TAG_IP_ADDRESS: return W_IP;
    default: return W_NONE;
    }
}

// Type names for the put, get and print traces; each table is indexed by type number 0-18.
const char* put_names[] = {
    "Unknown Type.\n", "Information\n", "Information with parameter\n", "String.\n", "byte.\n",
    "Integer.\n", "Positive Integer.\n", "Long.\n", "Positive Long.\n", "IP index += address.\n",
    "Float.\n", "enum_byte.\n", "enum_long.\n", "enum_word.\n", "mask_byte.\n", "mask_long.\n",
    "mask_word.\n", "Index of array.\n", "End array.\n",
};

const char* get_names[] = {
    "Unknown Type.\n", "Information\n", "Information with parameter\n", "String.\n", "byte.\n",
    "Integer.\n", "Positive Integer.\n", "Long.\n", "Positive Long.\n", "IP address.\n",
    "Float.\n", "enum_byte.\n", "enum_long.\n", "enum_word.\n", "Mask Byte Type.\n",
    "Mask Long Type.\n", "Mask Word Type.\n", "Index of array.\n", "End array.\n",
};

const char* print_names[] = {
    "Unknown Type.\n", "Information\n", "Information with parameter\n", "String.\n", "Byte.\n",
    "Integer.\n", "Positive Integer.\n", "Long.\n", "Positive Long.\n", "IP address.\n",
    "Float.\n", "enum_byte.\n", "enum_long.\n", "enum_word.\n", "mask_byte.\n", "mask_long.\n",
    "mask_word.\n", "Index of array.\n", "End array.\n",
};

// Any type above 18 gets the unknown entry.
const char* name_in(const char* const* names, unsigned type)
{
    return type <= 18 ? names[type] : names[0];
}

// Writes a framed trace of a data stream, with a hex dump that masks the ranges
// qv_tag_stream_secrets reports.
void trace_results(int count, const unsigned char* stream, size_t length, bool put)
{
    FILE* f = qv_trace();
    std::fputs(" -------------------- results -----------\n", f);
    std::fprintf(f, " Number of Tag entris = '%d'.\n", count);
    std::fprintf(f, " Buffer size of DS    = '%d'.\n", (int)length);
    std::fputs(put ? " This is the response back to the client :\n"
                   : " This is the response received by the client :\n", f);
    std::fputs(put ? " -----------------  START OF PUT  --------------------\n"
                   : " ----------------  START OF GET  ------------------\n", f);
    size_t ranges[64];
    size_t n = qv_tag_stream_secrets(stream, length, 0, ranges, 32);
    trace_hex_dump_masked(stream, length, 1, ranges, n);
    std::fputs(put ? " -----------  End of PUT    ------------------\n"
                   : " ----------------  End of GET    ------------------\n", f);
}

}  // namespace

// Writes the 16-bit index and the string and returns the bytes written. Returns -1 with nothing
// written when qv_string_size rejects the text. An empty text gives the empty form used for types
// 1, 2 and 18.
int put_tag_value_string(unsigned char* p, uint16_t index, const char* text)
{
    int n = qv_string_size(text);
    if (n < 0)
        return -1;
    put_u16(p, index);
    return 2 + put_string(p + 2, text);
}

int put_tag_value_u8(unsigned char* p, uint16_t index, uint8_t value)
{
    put_u16(p, index);
    p[2] = value;
    return 3;
}

// Example: index 5 with value 300 writes 00 05 01 2C and returns 4.
int put_tag_value_u16(unsigned char* p, uint16_t index, uint16_t value)
{
    put_u16(p, index);
    put_u16(p + 2, value);
    return 4;
}

int put_tag_value_u32(unsigned char* p, uint16_t index, uint32_t value)
{
    put_u16(p, index);
    put_u32(p + 2, value);
    return 6;
}

int put_tag_value_ip(unsigned char* p, uint16_t index, const uint8_t ip[4])
{
    put_u16(p, index);
    put_ip(p + 2, ip);
    return 6;
}

// Builds a data stream from a TagValue list into destination. The first two bytes are held back
// for the count, which is written once all entries fit. An unknown index, unencodable text, lack
// of room or a 65536th entry fails with -1 and length 0; destination may then hold part of a
// stream. On success returns 0 with length set to the stream size.
int put_tag_vars(const TagValue* values, unsigned char* destination, size_t capacity,
                 size_t* length)
{
    bool trace = qv_tracing(TRACE_TAGS);
    if (trace)
        std::fputs("----------------- Start of put_tag_vars() ---------------------\n", qv_trace());
    *length = 0;
    if (capacity < 2)
        return -1;
    size_t position = 2;
    int count = 0;
    for (const TagValue* v = values; v; v = v->next) {
        const TagDef* d = tag_definition(v->index);
        if (d == nullptr)
            return -1;
        if (trace)
            std::fprintf(qv_trace(), "Adding tag type: %s", name_in(put_names, d->type));
        Width w = width_of(d->type);
        // Values of types without a byte form (Float, unknown types) are
        // left out and not counted.
        if (w == W_NONE)
            continue;
        // Bytes an entry takes: 2 for the index plus the value. That is 4 for the empty string, 3
        // for a byte, 4 for a word, and 6 for a long or IP value.
        size_t need = w == W_STRING ? 2 + (size_t)qv_string_size(v->value.text.bytes())
                      : w == W_EMPTY ? 4 : w == W_BYTE ? 3 : w == W_WORD ? 4 : 6;
        if (w == W_STRING && qv_string_size(v->value.text.bytes()) < 0)
            return -1;
        // position never passes capacity, so the subtraction cannot wrap. The count stops at 65535
        // because it is a 16-bit field.
        if (capacity - position < need || count == 0xFFFF)
            return -1;
        unsigned char* p = destination + position;
        switch (w) {
        case W_EMPTY: position += (size_t)put_tag_value_string(p, v->index, ""); break;
        case W_STRING:
            position += (size_t)put_tag_value_string(p, v->index, v->value.text.bytes());
            break;
        case W_BYTE: position += (size_t)put_tag_value_u8(p, v->index, v->value.byte); break;
        case W_WORD: position += (size_t)put_tag_value_u16(p, v->index, v->value.word); break;
        case W_LONG: position += (size_t)put_tag_value_u32(p, v->index, v->value.dword); break;
        case W_IP: position += (size_t)put_tag_value_ip(p, v->index, v->value.ip); break;
        case W_NONE: break;
        }
        ++count;
    }
    put_u16(destination, (unsigned)count);
    *length = position;
    if (trace) {
        trace_results(count, destination, position, true);
        std::fputs("----------------- End of put_tag_vars() ---------------------\n", qv_trace());
    }
    return 0;
}

// Parses a data stream into a new TagValue list in stream order. Each entry's value form comes
// from the definition at its index, so the global table must already hold the definitions the
// stream uses. An unknown index or a failed allocation frees what was built and returns -1 with
// values null.
int get_tag_vars(TagValue** values, const unsigned char* data, size_t length)
{
    bool trace = qv_tracing(TRACE_TAGS);
    if (trace)
        std::fputs("----------------- Start of get_tag_vars() ---------------------\n", qv_trace());
    *values = nullptr;
    WireReader r(const_cast<unsigned char*>(data), length);
    uint16_t count;
    if (!r.u16(&count))
        return -1;
    TagValue* first = nullptr;
    TagValue** tail = &first;
    for (unsigned i = 0; i < count; ++i) {
        uint16_t index;
        if (!r.u16(&index))
            break;
        const TagDef* d = tag_definition(index);
        if (d == nullptr) {
            r.fail();
            break;
        }
        TagValue* v = (TagValue*)std::calloc(1, sizeof(TagValue));
        if (v == nullptr) {
            std::fputs("Out of memory\n", stderr);
            r.fail();
            break;
        }
        // Appended before its value is read, so a failure that follows frees it with the rest.
        v->index = index;
        *tail = v;
        tail = &v->next;
        if (trace)
            std::fprintf(qv_trace(), "Getting tag type: %s", name_in(get_names, d->type));
        switch (width_of(d->type)) {
        // The empty string of types 1, 2 and 18 is two bytes and is skipped.
        case W_EMPTY: {
            const unsigned char* skip;
            r.bytes(2, &skip);
            break;
        }
        case W_STRING: {
            char* text = nullptr;
            r.string_dup(&text);
            v->value.text = text;
            break;
        }
        case W_BYTE: r.u8(&v->value.byte); break;
        case W_WORD: r.u16(&v->value.word); break;
        case W_LONG: r.u32(&v->value.dword); break;
        case W_IP: {
            const unsigned char* ip;
            if (r.bytes(4, &ip))
                std::memcpy(v->value.ip, ip, 4);
            break;
        }
        case W_NONE: break;
        }
        // Stops at the first failed read; the check after the loop then frees the list.
        if (!r.ok)
            break;
    }
    if (!r.ok) {
        free_tag_values(first);
        return -1;
    }
    *values = first;
    if (trace) {
        // Only the bytes actually parsed, up to r.pos, are dumped.
        trace_results(count, data, r.pos, false);
        std::fputs("--------------- End of get_tag_vars() ---------------------\n", qv_trace());
    }
    return 0;
}

// Builds one TagValue for the tag at index from value. What value points to follows the
// definition: a char pointer for String, four bytes for IP address, and an integer of the type's
// size otherwise. Returns null only when allocation fails. An unknown index or an out-of-range
// number comes back as an entry with index 0 whose text holds the message.
TagValue* mak_tag_entry(unsigned index, const void* value)
{
    TagValue* v = (TagValue*)std::calloc(1, sizeof(TagValue));
    if (v == nullptr)
        return nullptr;
    const TagDef* d = tag_definition(index);
    char message[512];
    if (d == nullptr) {
        std::snprintf(message, sizeof message,
                      "\nINCORRECT TAG INDEX : %u\nThis tag index does not exist.", index);
        v->value.text = strdup(message);
        return v;
    }
    v->index = (uint16_t)index;
    if (qv_tracing(TRACE_TAGS))
        std::fprintf(qv_trace(), "mak_tag_entry:\tAdding %s", name_in(print_names, d->type));
    const char* refusal = nullptr;
    long number = 0, minimum = 0, maximum = 0;
    switch (d->type) {
    // Strings longer than the definition's max are cut to max. Example: max 8 and "abcdefghij"
    // store "abcdefgh". A null pointer stores an empty string.
    case TAG_STRING: {
        const char* text = *(const char* const*)value;
        size_t len = text ? std::strlen(text) : 0;
        if (len > d->range.string.max)
            len = d->range.string.max;
        v->value.text = strndup(text ? text : "", len);
        if (v->value.text.bytes() == nullptr) {
            std::free(v);
            return nullptr;
        }
        return v;
    }
    // Integer and Long read signed values and the positive types read unsigned ones. All four
    // store the number, then test it against the definition's range below.
    case TAG_INTEGER:
        number = *(const int16_t*)value;
        minimum = d->range.integer.min;
        maximum = d->range.integer.max;
        refusal = "\nTAG OUT OF RANGE   : [%s].\nThe valid range is : (%d,%d)\nTag type           : INTEGER.";
        v->value.word = (uint16_t)number;
        break;
    case TAG_POSITIVE_INTEGER:
        number = *(const uint16_t*)value;
        minimum = d->range.positive_integer.min;
        maximum = d->range.positive_integer.max;
        refusal = "\nTAG OUT OF RANGE   : [%s].\nThe valid range is : (%d,%d)\nTag type           : Positive INTEGER.";
        v->value.word = (uint16_t)number;
        break;
    case TAG_LONG:
        number = *(const int32_t*)value;
        minimum = d->range.long_range.min;
        maximum = d->range.long_range.max;
        refusal = "\nTAG OUT OF RANGE   : [%s].\nThe valid range is : (%d,%d)\nTag type           : LONG.";
        v->value.dword = (uint32_t)number;
        break;
    case TAG_POSITIVE_LONG:
        number = *(const uint32_t*)value;
        minimum = d->range.positive_long.min;
        maximum = d->range.positive_long.max;
        refusal = "\nTAG OUT OF RANGE   : [%s].\nThe valid range is : (%d,%d)\nTag type           : Positive LONG.";
        v->value.dword = (uint32_t)number;
        break;
    case TAG_IP_ADDRESS:
        std::memcpy(v->value.ip, value, 4);
        return v;
    case TAG_END_ARRAY:
        v->value.byte = 0;
        return v;
    // Other types copy the value at their width without a range test; Float stores nothing.
    default:
        switch (width_of(d->type)) {
        case W_BYTE: v->value.byte = *(const uint8_t*)value; break;
        case W_WORD: v->value.word = *(const uint16_t*)value; break;
        case W_LONG: v->value.dword = *(const uint32_t*)value; break;
        default: break;
        }
        return v;
    }
    // On refusal, the stored number is replaced by the message and the index by 0. Example: a
    // Positive Integer with range (1,100) and value 150 gives the out-of-range text naming the
    // tag.
    if (tag_in_range(number, minimum, maximum, d->type) != 0) {
        const char* name = d->name.bytes() ? d->name.bytes() : "";
        std::snprintf(message, sizeof message, refusal, name, (int)minimum,
                      (int)maximum);
        v->index = 0;
        v->value.text = strdup(message);
    }
    return v;
}

// Frees a list. Text is freed only for entries whose index names a String definition, so the
// global table must still hold the definitions the list was built from.
void free_tag_values(TagValue* values)
{
    while (values) {
        TagValue* next = values->next;
        const TagDef* d = tag_definition(values->index);
        if (d && d->type == TAG_STRING)
            std::free(values->value.text.bytes());
        std::free(values);
        values = next;
    }
}

// Prints each entry's type, name, description and value as its definition reads it. Entries with
// an unknown index print an empty name and description and are still counted. Tag tracing adds the
// number printed.
void print_tag_values(const TagValue* values)
{
    int printed = 0;
    for (const TagValue* v = values; v; v = v->next) {
        const TagDef* d = tag_definition(v->index);
        unsigned type = d ? d->type : 0;
        std::printf("----------------------------------------------\n");
        std::printf("%s", name_in(print_names, type));
        if (type != TAG_END_ARRAY)
            std::printf("\tName: %s\n", (d ? qv_visible_or_empty(d->name) : ""));
        std::printf("\tDesc: %s\n", (d ? qv_visible_or_empty(d->description) : ""));
        ++printed;
        if (d == nullptr)
            continue;
        switch (type) {
        case TAG_INFORMATION:
            std::printf("   info_area: %d\n", d->range.info.area);
            break;
        case TAG_INFORMATION_PARAM: {
            const TagDef* p = tag_definition(d->range.info.param_index);
            std::printf("   Info area: %d\n", d->range.info.area);
            std::printf("   Tag Index: %d\n", d->range.info.param_index);
            // Names the tag that the parameter index refers to, or prints nothing when that index
            // is unknown.
            std::printf("    Tag Name: %s\n", (p ? qv_visible_or_empty(p->name) : ""));
            break;
        }
        case TAG_STRING:
            // Strings of tags that qv_secret_tag_name flags print as TRACE_SECRET instead of their
            // text.
            std::printf("\tdata: %s\n",
                        qv_secret_tag_name(d->name.bytes()) ? TRACE_SECRET
                                                    : qv_visible_or_empty(v->value.text));
            break;
        case TAG_IP_ADDRESS:
            std::printf("\tdata: %d.%d.%d.%d\n", v->value.ip[0], v->value.ip[1], v->value.ip[2],
                        v->value.ip[3]);
            break;
        case TAG_BYTE:
        case TAG_INDEX_OF_ARRAY:
            std::printf("\tdata: %d\n", v->value.byte);
            break;
        case TAG_INTEGER:
            std::printf("\tdata: %d\n", (int16_t)v->value.word);
            break;
        case TAG_POSITIVE_INTEGER:
            std::printf("\tdata: %d\n", v->value.word);
            break;
        case TAG_LONG:
            std::printf("\tdata: %d\n", (int32_t)v->value.dword);
            break;
        case TAG_POSITIVE_LONG:
            std::printf("\tdata: %ul\n", v->value.dword);
            break;
        case TAG_ENUM_BYTE:
        case TAG_ENUM_LONG:
        case TAG_ENUM_WORD: {
            uint32_t value = type == TAG_ENUM_BYTE ? v->value.byte
                             : type == TAG_ENUM_WORD ? v->value.word : v->value.dword;
            // Prints the text of the first item whose value equals the stored one; no match prints
            // no data line.
            for (const TagListItem* item = tag_item_list(d); item; item = item->next)
                if (item->value == value) {
                    std::printf("\tdata: %s\n", qv_visible_or_empty(item->text));
                    break;
                }
            break;
        }
        case TAG_MASK_BYTE:
        case TAG_MASK_LONG:
        case TAG_MASK_WORD: {
            uint32_t value = type == TAG_MASK_BYTE ? v->value.byte
                             : type == TAG_MASK_WORD ? v->value.word : v->value.dword;
            std::printf("\tdata: (%02X)\n\n\t\t", value);
            if (d->range.item_count != 0) {
                // Item value k stands for bit k-1 of the stored value. Example: stored 0x05 with
                // items valued 1 and 3 prints both texts. Items valued 0 or above 32 never print.
                for (const TagListItem* item = tag_item_list(d); item; item = item->next)
                    if (item->value >= 1 && item->value <= 32 && (value & (1u << (item->value - 1))))
                        std::printf(type == TAG_MASK_WORD ? "%s\n " : "%s |",
                                    qv_visible_or_empty(item->text));
                std::printf("\n");
            }
            break;
        }
        default:
            break;
        }
    }
    if (printed > 0 && qv_tracing(TRACE_TAGS))
        std::fprintf(qv_trace(), "Number of tags printed = %d\n", printed);
}

// Returns 0 when number lies in [minimum, maximum] and -1 otherwise. Integer and Long compare
// signed values. Every other type refuses negative numbers first and then compares unsigned.
// Example: -1 passes for an Integer with range (-10,10), but for a Positive Integer it is refused
// before any comparison.
int tag_in_range(long number, long minimum, long maximum, unsigned type)
{
    if (type == TAG_INTEGER || type == TAG_LONG)
        return number >= minimum && number <= maximum ? 0 : -1;
    if (number < 0)
        return -1;
    unsigned long n = (unsigned long)number;
    return n >= (unsigned long)minimum && n <= (unsigned long)maximum ? 0 : -1;
}

// Checks whether text is an acceptable value for the named tag, without storing anything. Returns
// 0 if so; otherwise returns -1 and prints the reason. Numbers come from atol, so text without a
// leading number counts as 0.
int parse_tag_value(const TagDef* rows, const char* name, const char* text)
{
    (void)rows;   // the program's tag table is the one searched
    int index = find_tag_by_name(name);
    if (index < 0) {
        std::fprintf(stderr, "%s: Tag not found\n", qv_visible(name ? name : ""));
        return -1;
    }
    const TagDef* d = tag_definition((unsigned)index);
    bool trace = qv_tracing(TRACE_TAGS);
    long number = text ? std::atol(text) : 0;
    switch (d->type) {
    // Information types take no value and are always refused.
    case TAG_INFORMATION:
        std::printf("Information\n");
        return -1;
    case TAG_INFORMATION_PARAM:
        std::printf("Information with parameter\n");
        return -1;
    case TAG_STRING: {
        std::printf("String.\n");
        size_t len = text ? std::strlen(text) : 0;
        // Both length limits are inclusive.
        if (len < d->range.string.min || len > d->range.string.max) {
            std::fputs("string length if out of range\n", stderr);
            return -1;
        }
        return 0;
    }
    default:
        break;
    }
    if (trace)
        std::fputs(name_in(get_names, d->type), qv_trace());
    switch (d->type) {
    case TAG_BYTE:
        // Byte values must lie within 0-255.
        if (tag_in_range(number, 0, 255, TAG_BYTE) != 0) {
            std::fputs("Byte value is out of range\n", stderr);
            return -1;
        }
        return 0;
    case TAG_INTEGER:
        if (tag_in_range(number, d->range.integer.min, d->range.integer.max, TAG_INTEGER) != 0) {
            std::fputs("Integer value is out of range\n", stderr);
            return -1;
        }
        return 0;
    case TAG_POSITIVE_INTEGER:
        if (tag_in_range(number, d->range.positive_integer.min, d->range.positive_integer.max,
                         TAG_POSITIVE_INTEGER) != 0) {
            std::fputs("Positive Integer value is out of range\n", stderr);
            return -1;
        }
        return 0;
    case TAG_LONG:
        if (tag_in_range(number, d->range.long_range.min, d->range.long_range.max, TAG_LONG) != 0) {
            std::fputs("Long value is out of range\n", stderr);
            return -1;
        }
        return 0;
    case TAG_POSITIVE_LONG:
        if (tag_in_range(number, d->range.positive_long.min, d->range.positive_long.max,
                         TAG_POSITIVE_LONG) != 0) {
            std::fputs("Positive Long value is out of range\n", stderr);
            return -1;
        }
        return 0;
    case TAG_IP_ADDRESS:
        // Only the leading number is looked at, so any text that does not start with a negative
        // number passes.
        if (number < 0) {
            std::fputs("IP address out of range\n", stderr);
            return -1;
        }
        return 0;
    case TAG_ENUM_BYTE:
    case TAG_ENUM_LONG:
    case TAG_ENUM_WORD:
        // The text must equal an item's text exactly, with case counted.
        for (const TagListItem* item = tag_item_list(d); item; item = item->next)
            if (item->text.bytes() && text && std::strcmp(item->text.bytes(), text) == 0)
                return 0;
        return -1;
    // Float, mask, array and unknown types are refused.
    default:
        return -1;
    }
}
