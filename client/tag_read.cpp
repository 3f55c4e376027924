// Tag definitions: reading their byte form into the program-wide tag
// table, lookup by name, printing and release.
//
// Byte form (Tag definitions reply data and compiled tag files; numbers
// big-endian, strings as length byte, bytes, zero byte):
//   16-bit count, then per definition: 16-bit command, 16-bit sub-command
//   (tag group), 16-bit tag index, name, description, type byte, access
//   byte, type block:
//     types 1-8, 11-16: counted block n, n content bytes, zero byte
//       1: area | 2: area, 16-bit parameter index | 3: min, max length |
//       4, 11-16: 16-bit item count | 5, 6: 16-bit min, max | 7, 8: 32-bit
//       min, max
//     types 4, 11-16 then: item count items of value (1 byte for 4, 11, 14;
//       4 bytes for 12, 15; 2 bytes for 13, 16) and text
//     type 9: one zero byte; 10, 17, 18 and others: nothing
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/codec.h"
#include "client/tags.h"
#include "client/trace.h"

// Holds the loaded definitions. Rows past count stay zeroed, which lets free_tag_table walk every
// row and lets print_tag_table stop at the first nameless row.
TagTable QvTagTable;

namespace {

// The bytes being read and their length, set by set_tag_buffer and set_tag_buffer_length; every
// read in this file checks against tag_buffer_length through in_bounds.
const unsigned char* tag_buffer = nullptr;
size_t tag_buffer_length = 0;

// Where the reader puts definitions: the global table, or a scratch table
// while a new load is checked.
bool in_bounds(long position, size_t n)
{
    // True when n bytes starting at position lie inside the buffer. position is compared first so
    // the subtraction cannot wrap. Example: with length 10, position 8 allows n up to 2.
    return position >= 0 && (size_t)position <= tag_buffer_length &&
           tag_buffer_length - (size_t)position >= n;
}

// Frees a whole item list, each item's text included; a null list does nothing.
void free_items(TagListItem* item)
{
    while (item) {
        TagListItem* next = item->next;
        std::free(item->text.bytes());
        std::free(item);
        item = next;
    }
}

// Gives the address of the list head that matches the definition's type, so callers can read,
// append to or clear it. Byte definitions share the enum_byte list, and types without items give
// null.
TagListItem** list_of(TagDef* def)
{
    switch (def->type) {
    case TAG_BYTE:
    case TAG_ENUM_BYTE: return &def->enum_byte;
    case TAG_ENUM_LONG: return &def->enum_long;
    case TAG_ENUM_WORD: return &def->enum_word;
    case TAG_MASK_BYTE: return &def->mask_byte;
    case TAG_MASK_LONG: return &def->mask_long;
    case TAG_MASK_WORD: return &def->mask_word;
    default: return nullptr;
    }
}

// Bytes per item value in a type block: 1, 2 or 4, and 0 for types that carry no item list.
int item_width(unsigned type)
{
    switch (type) {
    case TAG_BYTE:
    case TAG_ENUM_BYTE:
    case TAG_MASK_BYTE: return 1;
    case TAG_ENUM_WORD:
    case TAG_MASK_WORD: return 2;
    case TAG_ENUM_LONG:
    case TAG_MASK_LONG: return 4;
    default: return 0;
    }
}

// Releases a row's strings and all six lists, then zeroes it so a second release or a later reuse
// finds nothing left to free.
void free_row(TagDef* row)
{
    std::free(row->name.bytes());
    std::free(row->description.bytes());
    free_items(row->enum_byte);
    free_items(row->enum_long);
    free_items(row->enum_word);
    free_items(row->mask_byte);
    free_items(row->mask_long);
    free_items(row->mask_word);
    std::memset(row, 0, sizeof *row);
}

// Reads a length byte n, n text bytes and a zero byte, n+2 bytes in all. The copy ends at the
// first zero inside the n bytes, so it may be shorter than n, but the returned position always
// skips all n+2. Example: 03 'a' 'b' 'c' 00 at position 10 gives "abc" and returns 15. Returns -1
// when the string leaves the buffer or memory runs out.
long read_string(long position, OutsideChars* text)
{
    if (!in_bounds(position, 1))
        return -1;
    size_t n = tag_buffer[position];
    // Checked again with the full size so the copy and the trailing zero byte stay inside the
    // buffer.
    if (!in_bounds(position, n + 2))
        return -1;
    const char* s = (const char*)tag_buffer + position + 1;
    size_t len = strnlen(s, n);
    char* copy = (char*)std::malloc(len + 1);
    if (copy == nullptr) {
        std::fputs("Out of memory\n", stderr);
        return -1;
    }
    std::memcpy(copy, s, len);
    copy[len] = 0;
    *text = copy;
    return position + (long)n + 2;
}

// Reads the type block that follows the header and returns the position after it, or -1. Items
// already appended stay on the row when a later step fails, so the caller frees them together with
// the row.
long read_type_block(TagDef* row, long position)
{
    unsigned type = row->type;
    if ((type >= 1 && type <= 8) || (type >= 11 && type <= 16)) {
        // Zero-filled so fields that a short block does not hold read as zero; for example, a
        // String block of one byte gives max 0. get_counted_block copies at most 255 bytes, which
        // fits.
        unsigned char content[256] = {};
        long n = get_counted_block(position, content);
        if (n < 0)
            return -1;
        position += n;
        uint16_t a16, b16;
        uint32_t a32, b32;
        // Integer and Positive Integer both store through the positive_integer fields, and Long
        // and Positive Long both store through the positive_long fields.
        switch (type) {
        case TAG_INFORMATION:
            row->range.info.area = content[0];
            break;
        case TAG_INFORMATION_PARAM:
            row->range.info.area = content[0];
            get_u16(content + 1, &row->range.info.param_index);
            break;
        case TAG_STRING:
            row->range.string.min = content[0];
            row->range.string.max = content[1];
            break;
        case TAG_INTEGER:
        case TAG_POSITIVE_INTEGER:
            get_u16(content, &a16);
            get_u16(content + 2, &b16);
            row->range.positive_integer.min = a16;
            row->range.positive_integer.max = b16;
            break;
        case TAG_LONG:
        case TAG_POSITIVE_LONG:
            get_u32(content, &a32);
            get_u32(content + 4, &b32);
            row->range.positive_long.min = a32;
            row->range.positive_long.max = b32;
            break;
        // Reached by types 4 and 11-16, whose block holds only the 16-bit item count.
        default:
            get_u16(content, &row->range.item_count);
            break;
        }
        int width = item_width(type);
        // Every type in this branch except 4 and 11-16 has width 0 and ends here.
        if (width == 0)
            return position;
        TagListItem** tail = list_of(row);
        // Reads item_count entries, each a value of the type's width followed by a string. A value
        // that would pass the buffer end fails the whole read.
        for (unsigned i = 0; i < row->range.item_count; ++i) {
            if (!in_bounds(position, (size_t)width))
                return -1;
            TagListItem* item = (TagListItem*)std::calloc(1, sizeof(TagListItem));
            if (item == nullptr) {
                std::fputs("Out of memory\n", stderr);
                return -1;
            }
            *tail = item;   // appended first, so a failure frees it with the row
            tail = &item->next;
            if (width == 1) {
                item->value = tag_buffer[position];
            } else if (width == 2) {
                uint16_t v;
                get_u16(tag_buffer + position, &v);
                item->value = v;
            } else {
                get_u32(tag_buffer + position, &item->value);
            }
            position += width;
            position = read_string(position, &item->text);
            if (position < 0)
                return -1;
        }
        return position;
    }
    // The IP address type has a single zero byte as its block.
    if (type == TAG_IP_ADDRESS)
        return in_bounds(position, 1) ? position + 1 : -1;
    // Float, Index of array, End array and unknown types have no block.
    return position;
}

}  // namespace

// Returns the item list head for the definition's type, or null for types without a list; list_of
// only reads through the cast pointer here.
TagListItem* tag_item_list(const TagDef* def)
{
    return list_of(const_cast<TagDef*>(def)) ? *list_of(const_cast<TagDef*>(def)) : nullptr;
}

// Null for any index at or past the loaded count, so callers need no separate bounds test.
const TagDef* tag_definition(unsigned index)
{
    return index < QvTagTable.count ? &QvTagTable.rows[index] : nullptr;
}

// Maps a type number to its printed name, trailing newline included; anything above 18 gets the
// unknown entry.
const char* tag_type_name(unsigned type)
{
    static const char* const names[] = {
        "Unknown Type.\n", "Information\n", "Information with parameter\n", "String.\n",
        "byte.\n", "Integer.\n", "Positive Integer.\n", "Long.\n", "Positive Long.\n",
        "IP address.\n", "Float.\n", "enum_byte.\n", "enum_long.\n", "enum_word.\n",
        "Mask_byte_type.\n", "Mask_long_type.\n", "Mask_word_type.\n", "Index of array.\n",
        "End array.\n",
    };
    return type <= 18 ? names[type] : names[0];
}

// Shares the buffer with the compiled tag writer.
void tag_translate_buffer(unsigned char* buffer, size_t length);

// Also hands the buffer to the writer, but with the length held so far. set_tag_buffer_length must
// follow to give both sides the new length, as read_tag_table does.
void set_tag_buffer(unsigned char* buffer)
{
    tag_buffer = buffer;
    tag_translate_buffer(buffer, tag_buffer_length);
}

void set_tag_buffer_length(size_t length)
{
    tag_buffer_length = length;
    tag_translate_buffer(const_cast<unsigned char*>(tag_buffer), length);
}

// Copies the n content bytes of a counted block into destination and returns n+2, the bytes
// consumed, or -1. destination needs room for up to 255 bytes.
long get_counted_block(long position, unsigned char* destination)
{
    if (!in_bounds(position, 1))
        return -1;
    size_t n = tag_buffer[position];
    if (!in_bounds(position, n + 2))
        return -1;
    std::memcpy(destination, tag_buffer + position + 1, n);
    return (long)n + 2;
}

// Reads the three 16-bit fields, name, description, type byte and access byte, and returns the
// position after them or -1.
long read_tag_header(TagDef* row, long position)
{
    if (!in_bounds(position, 6))
        return -1;
    get_u16(tag_buffer + position, &row->command);
    get_u16(tag_buffer + position + 2, &row->sub_command);
    get_u16(tag_buffer + position + 4, &row->index);
    position = read_string(position + 6, &row->name);
    if (position < 0)
        return -1;
    position = read_string(position, &row->description);
    if (position < 0 || !in_bounds(position, 2))
        return -1;
    row->type = tag_buffer[position];
    row->access = tag_buffer[position + 1];
    return position + 2;
}

// Zeroes the row first so a failure part way leaves only fields that free_row can release.
long read_tag_entry(TagDef* row, long position)
{
    std::memset(row, 0, sizeof *row);
    position = read_tag_header(row, position);
    if (position < 0)
        return -1;
    // The trace names only the known types 1-18.
    if (qv_tracing(TRACE_TAGS))
        std::fputs(row->type >= 1 && row->type <= 18 ? tag_type_name(row->type) : "", qv_trace());
    return read_type_block(row, position);
}

// Loads a whole definitions buffer into the global table. Rows are read into a zeroed scratch
// table, so a failure leaves the current table untouched. On success the old table is freed, and
// the scratch rows, with the strings and lists they own, are moved in by a byte copy. Returns 0 or
// -1.
int read_tag_table(const unsigned char* data, size_t length)
{
    if (data == nullptr || length < 2)
        return -1;
    // Buffer first, then length, so the writer also ends up with the new length.
    set_tag_buffer(const_cast<unsigned char*>(data));
    set_tag_buffer_length(length);
    uint16_t count;
    get_u16(data, &count);
    // Definitions beyond the table's rows are not loaded.
    unsigned loaded = count < TAG_TABLE_ROWS ? count : TAG_TABLE_ROWS;
    TagTable* scratch = (TagTable*)std::calloc(1, sizeof(TagTable));
    if (scratch == nullptr) {
        std::fputs("Out of memory\n", stderr);
        return -1;
    }
    long position = 2;
    for (unsigned i = 0; i < loaded; ++i) {
        position = read_tag_entry(&scratch->rows[i], position);
        if (position < 0) {
            // Row i was zeroed before its read, so freeing it releases whatever part of it was
            // read.
            for (unsigned j = 0; j <= i; ++j)
                free_row(&scratch->rows[j]);
            std::free(scratch);
            // Length is cleared before the buffer, so both reader and writer end with a null
            // buffer and zero length.
            set_tag_buffer_length(0);
            set_tag_buffer(nullptr);
            return -1;
        }
    }
    // Only the rows read are counted; when the count is above TAG_TABLE_ROWS, the rest of the
    // buffer is left unread.
    scratch->count = (uint16_t)loaded;
    // The reply data is not kept: the buffer is cleared for the writer.
    set_tag_buffer_length(0);
    set_tag_buffer(nullptr);
    free_tag_table();
    // The scratch block itself is freed next; its rows' strings and lists now belong to
    // QvTagTable.
    std::memcpy(&QvTagTable, scratch, sizeof QvTagTable);
    std::free(scratch);
    return 0;
}

// Returns the index of the first row whose name matches exactly, so a repeated name always
// resolves to its lowest index. Returns -1 for a null name or no match.
int find_tag_by_name(const char* name)
{
    if (name == nullptr)
        return -1;
    for (unsigned i = 0; i < QvTagTable.count; ++i) {
        const char* row = QvTagTable.rows[i].name.bytes();
        if (row && std::strcmp(row, name) == 0)
            return (int)i;
    }
    return -1;
}

// Prints each row until the first row without a name. For the global table the walk also stops
// after TAG_TABLE_ROWS rows; any other array must end with a nameless row. Always returns 0.
int print_tag_table(const TagDef* rows)
{
    bool global = rows == QvTagTable.rows;
    for (int i = 0; !global || i < TAG_TABLE_ROWS; ++i) {
        const TagDef* d = &rows[i];
        if (d->name.bytes() == nullptr)
            break;
        std::printf("-------------------------------------------------\n");
        std::printf("Tag Name\t\t: %s\n", qv_visible(d->name));
        std::printf("Tag Description\t\t: %s\n", qv_visible_or_empty(d->description));
        std::printf("Command\t\t\t: %d\n", d->command);
        std::printf("Sub Command\t\t: %d\n", d->sub_command);
        std::printf("Tag index\t\t: %d\n", d->index);
        // Access bytes outside 1-4 print no access line.
        switch (d->access) {
        case 1: std::printf("Access\t\t\t: read-only\n"); break;
        case 2: std::printf("Access\t\t\t: read-write\n"); break;
        case 3: std::printf("Access\t\t\t: read-write/Reset\n"); break;
        case 4: std::printf("Access\t\t\t: read-write/Warn/Reset\n"); break;
        default: break;
        }
        std::printf("Tag type \t\t: ");
        const TagListItem* items = nullptr;
        bool is_long = false;
        switch (d->type) {
        case TAG_INFORMATION:
            std::printf("Information\n\tinformation area: %d\n", d->range.info.area);
            break;
        case TAG_INFORMATION_PARAM:
            std::printf("Information with parameter\n\tinformation area: %d\n\ttag_index\t:  %d\n",
                        d->range.info.area, d->range.info.param_index);
            break;
        case TAG_STRING:
            std::printf("String.\n\tmin_size\t: %d\n\tmax_size\t: %d\n", d->range.string.min,
                        d->range.string.max);
            break;
        case TAG_INTEGER:
            std::printf("Integer.\n\tmin_size\t: %d\n\tmax_size\t: %d\n", d->range.integer.min,
                        d->range.integer.max);
            break;
        case TAG_POSITIVE_INTEGER:
            std::printf("Positive Integer.\n\tmin_size\t: %d\n\tmax_size\t: %d\n",
                        d->range.positive_integer.min, d->range.positive_integer.max);
            break;
        case TAG_LONG:
            std::printf("Long.\n\tmin_size\t: %d\n\tmax_size\t: %d\n", d->range.long_range.min,
                        d->range.long_range.max);
            break;
        case TAG_POSITIVE_LONG:
            std::printf("Positive Long.\n\tmin_size\t: %ul\n\tmax_size\t: %ul\n",
                        d->range.positive_long.min, d->range.positive_long.max);
            break;
        case TAG_BYTE: std::printf("Byte.\n"); break;
        case TAG_IP_ADDRESS: std::printf("IP address.\n"); break;
        case TAG_FLOAT: std::printf("Float.\n"); break;
        case TAG_INDEX_OF_ARRAY: std::printf("Index of array.\n"); break;
        case TAG_END_ARRAY: std::printf("End array.\n"); break;
        case TAG_ENUM_BYTE:
        case TAG_ENUM_LONG:
        case TAG_ENUM_WORD:
            std::printf("%s", d->type == TAG_ENUM_BYTE ? "enum_byte.\n"
                              : d->type == TAG_ENUM_LONG ? "enum_long.\n" : "enum_word.\n");
            std::printf("\tENUM\tDescription\n\t----\t-----------\n");
            items = tag_item_list(d);
            is_long = d->type == TAG_ENUM_LONG;
            break;
        case TAG_MASK_BYTE:
        case TAG_MASK_LONG:
        case TAG_MASK_WORD:
            std::printf("%s", d->type == TAG_MASK_BYTE ? "mask_byte.\n"
                              : d->type == TAG_MASK_LONG ? "mask_long.\n" : "mask_word.\n");
            std::printf("\tMASK\tDescription\n\t----\t-----------\n");
            items = tag_item_list(d);
            is_long = d->type == TAG_MASK_LONG;
            break;
        default:
            std::printf("\n");
            break;
        }
        // Each list item prints its value and text; only the Long enum and mask lists use the
        // unsigned format.
        for (; items; items = items->next) {
            if (is_long)
                std::printf("\t%ul\t%s\n", items->value, qv_visible_or_empty(items->text));
            else
                std::printf("\t%d\t%s\n", (int)items->value, qv_visible_or_empty(items->text));
        }
    }
    return 0;
}

// Frees only the item lists of loaded rows and clears their heads. Names, descriptions and
// item_count are kept.
void free_tag_lists()
{
    for (unsigned i = 0; i < QvTagTable.count; ++i) {
        TagListItem** list = list_of(&QvTagTable.rows[i]);
        if (list) {
            free_items(*list);
            *list = nullptr;
        }
    }
}

// Walks every row, not just count, which frees nothing extra because unused rows are zeroed.
void free_tag_table()
{
    for (unsigned i = 0; i < TAG_TABLE_ROWS; ++i)
        free_row(&QvTagTable.rows[i]);
    QvTagTable.count = 0;
}

// Returns -1 when name is in the list, and 0 when it is not or either argument is null.
int name_in_list(const char* name, const char* const* list)
{
    return name_list_index(name, list) >= 0 ? -1 : 0;
}

// list ends with a null pointer. Returns the position of the first exact match, or -1.
int name_list_index(const char* name, const char* const* list)
{
    if (name == nullptr || list == nullptr)
        return -1;
    for (int i = 0; list[i]; ++i)
        if (std::strcmp(list[i], name) == 0)
            return i;
    return -1;
}

// Sets command on rows from up to but not including to, and returns the index after the last row
// set. Example: from 3 and to 7 set rows 3-6 and return 7; from 7 and to 3 set nothing and return
// 7.
int set_tag_commands(TagDef* rows, int from, int to, uint16_t command)
{
    int i = from;
    for (; i < to; ++i)
        rows[i].command = command;
    return i;
}

// Same walk as set_tag_commands, for the sub-command (tag group).
int set_tag_groups(TagDef* rows, int from, int to, uint16_t group)
{
    int i = from;
    for (; i < to; ++i)
        rows[i].sub_command = group;
    return i;
}
