// Tags: the printer and print-server variables the Corvane server describes
// in its Tag definitions reply. The program-wide tag table (TagDef rows; a
// tag's index is its row), the tag-value lists of Get and Set tag vars,
// their data stream, and the compiled tag file writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "runtime/outside_field.h"

// Tag types.
enum TagType : uint8_t {
    TAG_INFORMATION = 1,
    TAG_INFORMATION_PARAM = 2,
    TAG_STRING = 3,
    TAG_BYTE = 4,
    TAG_INTEGER = 5,
    TAG_POSITIVE_INTEGER = 6,
    TAG_LONG = 7,
    TAG_POSITIVE_LONG = 8,
    TAG_IP_ADDRESS = 9,
    TAG_FLOAT = 10,
    TAG_ENUM_BYTE = 11,
    TAG_ENUM_LONG = 12,
    TAG_ENUM_WORD = 13,
    TAG_MASK_BYTE = 14,
    TAG_MASK_LONG = 15,
    TAG_MASK_WORD = 16,
    TAG_INDEX_OF_ARRAY = 17,
    TAG_END_ARRAY = 18,
};

// Access values.
enum TagAccess : uint8_t {
    TAG_READ_ONLY = 1,
    TAG_READ_WRITE = 2,
    TAG_READ_WRITE_RESET = 3,
    TAG_READ_WRITE_WARN_RESET = 4,
};

constexpr int TAG_TABLE_ROWS = 250;

// One named value of an enumeration or mask list (its name the server's).
struct TagListItem {
    uint32_t value;
    OutsideChars text;
    TagListItem* next;
};

// Range of a definition, by type.
union TagRange {
    struct { uint8_t area; uint16_t param_index; } info;     // types 1, 2
    struct { uint8_t min, max; } string;                     // type 3
    struct { int16_t min, max; } integer;                    // type 5
    struct { uint16_t min, max; } positive_integer;          // type 6
    struct { int32_t min, max; } long_range;                 // type 7
    struct { uint32_t min, max; } positive_long;             // type 8
    uint16_t item_count;                                     // 4, 11 to 16
};

// A definition as the server (or a compiled tag file) gave it: its name and
// description are outside text.
struct TagDef {
    uint16_t command;       // 4 Printer or 5 Adapter
    uint16_t sub_command;   // the tag group
    uint16_t index;
    OutsideChars name;
    uint8_t type;
    uint8_t access;
    OutsideChars description;
    TagListItem* enum_byte;
    TagListItem* enum_long;
    TagListItem* enum_word;
    TagListItem* mask_byte;
    TagListItem* mask_long;
    TagListItem* mask_word;
    TagRange range;
};

struct TagTable {
    uint16_t count;
    TagDef rows[TAG_TABLE_ROWS];
};

// The program-wide tag table.
extern TagTable QvTagTable;

// The item list a definition of its type fills (Byte uses enum_byte), or
// null for types without a list.
TagListItem* tag_item_list(const TagDef* def);
// The definition at a tag index, or null when the index names no loaded row.
const TagDef* tag_definition(unsigned index);
// The type name as the printouts write it ("String." ...), "Unknown Type."
const char* tag_type_name(unsigned type);

// --- reading the byte form (tag_read) ---

// Sets the data the reader and the writer address.
void set_tag_buffer(unsigned char* buffer);
// Loads the tag table from Tag definitions data of the given length,
// releasing the previous definitions. Returns 0, or -1 (the previous table
// stays) when the data ends before its definitions or memory runs out.
// Definitions beyond the 250 rows are not loaded. The data is not kept.
int read_tag_table(const unsigned char* data, size_t length);
// Lower-level readers over the buffer set with set_tag_buffer; positions
// count from its start; -1 when the data ends early (the buffer's length is
// the one given to set_tag_buffer_length).
void set_tag_buffer_length(size_t length);
long read_tag_entry(TagDef* row, long position);
long read_tag_header(TagDef* row, long position);
long get_counted_block(long position, unsigned char* destination);
int find_tag_by_name(const char* name);
int print_tag_table(const TagDef* rows);
void free_tag_lists();
void free_tag_table();
int name_in_list(const char* name, const char* const* list);
int name_list_index(const char* name, const char* const* list);
int set_tag_commands(TagDef* rows, int from, int to, uint16_t command);
int set_tag_groups(TagDef* rows, int from, int to, uint16_t group);

// --- tag values (tag_ds_conversion, tag_utils) ---

// A value: a String's text is outside text whether the server or a user
// gave it (a refusal of mak_tag_entry, which names the server's tag, too).
struct TagValue {
    uint16_t index;
    union {
        OutsideChars text;   // String (and refusal messages of mak_tag_entry)
        uint8_t byte;        // Byte, enum_byte, mask_byte, Index of array, End array
        uint16_t word;       // Integer (as int16_t), Positive Integer, enum_word, mask_word
        uint32_t dword;      // Long (as int32_t), Positive Long, enum_long, mask_long
        uint8_t ip[4];       // IP address, network order
    } value;
    TagValue* next;
};

// Writes the data stream of a list (count, then entries) at destination,
// which holds capacity bytes; *length = bytes written. 0, or -1 when the
// stream does not fit, a text is longer than 255 characters or a value
// names no loaded definition.
int put_tag_vars(const TagValue* values, unsigned char* destination, size_t capacity, size_t* length);
// Decodes a data stream of the given length into a new list (*values null
// for an empty stream). 0, or -1 when the stream is shorter than its count
// and values say, names a tag that is not loaded, or memory runs out (the
// partial list is freed, *values null).
int get_tag_vars(TagValue** values, const unsigned char* data, size_t length);
int put_tag_value_string(unsigned char* p, uint16_t index, const char* text);
int put_tag_value_u8(unsigned char* p, uint16_t index, uint8_t value);
int put_tag_value_u16(unsigned char* p, uint16_t index, uint16_t value);
int put_tag_value_u32(unsigned char* p, uint16_t index, uint32_t value);
int put_tag_value_ip(unsigned char* p, uint16_t index, const uint8_t ip[4]);
// Builds one value; value points at a number of the tag type's width, a
// char* for String, or 4 address bytes. Refusals come back with index 0 and
// a message text. Null only when no memory is left.
TagValue* mak_tag_entry(unsigned index, const void* value);
void free_tag_values(TagValue* values);
void print_tag_values(const TagValue* values);
int parse_tag_value(const TagDef* rows, const char* name, const char* text);
int tag_in_range(long number, long minimum, long maximum, unsigned type);

// --- compiled tag file (tag_translate) ---

// Lays the definitions out in the buffer set with set_tag_buffer (whose
// size set_tag_buffer_length gave: call both before writing) and writes
// them to path. 0, or -1 when they do not fit the buffer, a text is longer
// than 255 characters, or the file cannot be opened or written.
int write_compiled_tags(const TagDef* rows, int count, const char* path);
long write_tag_entry(const TagDef* row, long position);
long write_tag_header(const TagDef* row, long position);
long put_counted_block(unsigned char* destination, const unsigned char* content, int n);
