// Compiled tag file writer: lays tag definitions out in the byte form of
// the Tag definitions reply (see client/tag_read.cpp for the layout) and
// writes them to a file. The file is not truncated: bytes of a longer,
// older file remain after the new content (the reader stops after the
// counted definitions).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "client/codec.h"
#include "client/tags.h"
#include "client/trace.h"

namespace {

// Output buffer and its length, shared with the reader through tag_translate_buffer. overflow is
// sticky: once any write misses room, every later room check fails until tag_translate_buffer or
// write_compiled_tags resets it.
unsigned char* out_buffer = nullptr;
size_t out_length = 0;
bool overflow = false;

// Room for n bytes at position; marks the write as failed otherwise.
bool room(long position, size_t n)
{
    // position is checked before the subtraction so it cannot wrap.
    if (overflow || position < 0 || (size_t)position > out_length || out_length - (size_t)position < n) {
        overflow = true;
        return false;
    }
    return true;
}

// Writes a string at position and returns the position after it. When the size that qv_string_size
// reports is negative or does not fit, nothing is written, overflow is set and position comes back
// unchanged.
long write_string(long position, const char* text)
{
    int n = qv_string_size(text);
    if (n < 0 || !room(position, (size_t)n)) {
        overflow = true;
        return position;
    }
    return position + put_string(out_buffer + position, text);
}

// A counted block takes its n content bytes plus the length byte and the trailing zero.
long write_block(long position, const unsigned char* content, int n)
{
    if (!room(position, (size_t)n + 2))
        return position;
    return position + put_counted_block(out_buffer + position, content, n);
}

// Hex-dumps a written type block when tag tracing is on.
void trace_block(const unsigned char* block, long length)
{
    if (qv_tracing(TRACE_TAGS))
        trace_hex_dump(block, (size_t)length, 1);
}

}  // namespace

// Shared with the reader: the buffer set with set_tag_buffer.
void tag_translate_buffer(unsigned char* buffer, size_t length)
{
    out_buffer = buffer;
    out_length = length;
    // Pointing at a new buffer also clears a failure left by earlier writes.
    overflow = false;
}

// Writes n, the n content bytes and a zero byte, and returns n+2. n must stay below 256, since its
// length is a single byte. Example: n 2 with content 05 09 writes 02 05 09 00 and returns 4.
long put_counted_block(unsigned char* destination, const unsigned char* content, int n)
{
    destination[0] = (unsigned char)n;
    if (n > 0)
        std::memcpy(destination + 1, content, (size_t)n);
    destination[n + 1] = 0;
    return n + 2;
}

// Mirrors read_tag_header: three 16-bit fields, name, description, type byte and access byte.
// After a failed room check it returns at once, and write_tag_entry then sees overflow.
long write_tag_header(const TagDef* row, long position)
{
    if (!room(position, 6))
        return position;
    put_u16(out_buffer + position, row->command);
    put_u16(out_buffer + position + 2, row->sub_command);
    put_u16(out_buffer + position + 4, row->index);
    position = write_string(position + 6, row->name.bytes());
    position = write_string(position, row->description.bytes());
    if (!room(position, 2))
        return position;
    out_buffer[position] = row->type;
    out_buffer[position + 1] = row->access;
    return position + 2;
}

long write_tag_entry(const TagDef* row, long position)
{
    position = write_tag_header(row, position);
    if (overflow)
        return position;
    bool trace = qv_tracing(TRACE_TAGS);
    FILE* f = qv_trace();
    if (trace && row->type >= 1 && row->type <= 17)
        std::fputs(tag_type_name(row->type), f);
    // Eight bytes, the largest block content (two 32-bit limits).
    unsigned char content[8];
    long start = position;
    int width = 0;
    switch (row->type) {
    case TAG_INFORMATION:
        content[0] = row->range.info.area;
        position = write_block(position, content, 1);
        break;
    case TAG_INFORMATION_PARAM:
        content[0] = row->range.info.area;
        put_u16(content + 1, row->range.info.param_index);
        position = write_block(position, content, 3);
        break;
    case TAG_STRING:
        if (trace)
            std::fprintf(f, "Printing type_string for %s (string type) : (%d,%d)\n",
                         qv_visible(row->name),
                         row->range.string.min, row->range.string.max);
        // Example: min 1 and max 32 give the block 02 01 20 00.
        content[0] = row->range.string.min;
        content[1] = row->range.string.max;
        position = write_block(position, content, 2);
        break;
    case TAG_INTEGER:
    case TAG_POSITIVE_INTEGER:
        if (trace)
            std::fprintf(f,
                         row->type == TAG_INTEGER
                             ? "Printing type_string for %s (integer type) : (%d,%d)\n"
                             : "Printing type_string for %s (Positive integer type) : (%d,%d)\n",
                         qv_visible(row->name),
                         row->type == TAG_INTEGER ? row->range.integer.min : row->range.positive_integer.min,
                         row->type == TAG_INTEGER ? row->range.integer.max : row->range.positive_integer.max);
        // Integer and Positive Integer both write the positive_integer fields, matching how the
        // reader fills them.
        put_u16(content, row->range.positive_integer.min);
        put_u16(content + 2, row->range.positive_integer.max);
        position = write_block(position, content, 4);
        break;
    case TAG_LONG:
    case TAG_POSITIVE_LONG:
        put_u32(content, row->range.positive_long.min);
        put_u32(content + 4, row->range.positive_long.max);
        position = write_block(position, content, 8);
        break;
    case TAG_BYTE:
    case TAG_ENUM_BYTE:
    case TAG_MASK_BYTE:
        width = 1;
        break;
    case TAG_ENUM_WORD:
    case TAG_MASK_WORD:
        width = 2;
        break;
    case TAG_ENUM_LONG:
    case TAG_MASK_LONG:
        width = 4;
        break;
    // One zero byte, which read_type_block skips for this type.
    case TAG_IP_ADDRESS:
        if (room(position, 1))
            out_buffer[position++] = 0;
        break;
    default:
        break;
    }
    // Types 4 and 11-16: a counted block with the 16-bit item count, then each item's value at the
    // type's width, followed by its text.
    if (width) {
        put_u16(content, row->range.item_count);
        position = write_block(position, content, 2);
        // The item count is the definition's; a shorter list ends early.
        const TagListItem* item = tag_item_list(row);
        // The loop ends at item_count items, at the end of the list, or at the first failed write,
        // whichever comes first.
        for (unsigned i = 0; i < row->range.item_count && item && !overflow; ++i, item = item->next) {
            if (!room(position, (size_t)width))
                break;
            if (width == 1)
                out_buffer[position] = (unsigned char)item->value;
            else if (width == 2)
                put_u16(out_buffer + position, item->value);
            else
                put_u32(out_buffer + position, item->value);
            position = write_string(position + width, item->text.bytes());
        }
    }
    // Traces only the type block, from start onward, and only when everything so far fit.
    if (!overflow && position > start)
        trace_block(out_buffer + start, position - start);
    return position;
}

// Lays the rows out in the shared buffer set with set_tag_buffer, then writes them to path in one
// call. rows must end with a nameless row; the walk stops there whatever count says, while count
// is the value the header carries. Returns 0 or -1.
int write_compiled_tags(const TagDef* rows, int count, const char* path)
{
    overflow = false;
    if (out_buffer == nullptr) {
        std::fputs("Failed.\n", stderr);
        return -1;
    }
    long position = 0;
    if (count > 0 && room(0, 2)) {
        put_u16(out_buffer, (unsigned)count);
        position = 2;
    }
    // Stops at the first failed write. The buffer may then hold a partial entry, but nothing is
    // written to the file.
    for (int i = 0; rows[i].name.bytes() != nullptr && !overflow; ++i) {
        position = write_tag_entry(&rows[i], position);
        if (!overflow && qv_tracing(TRACE_TAGS))
            trace_hex_dump(out_buffer, (size_t)position, 1);
    }
    if (overflow) {
        std::fputs("Failed.\n", stderr);
        std::fprintf(stderr, "write failed: the definitions do not fit the buffer for %s\n", path);
        return -1;
    }
    // Opened without truncation and without following a final symbolic link; mode 0755 applies
    // only when the file is created.
    int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0755);
    if (fd < 0) {
        std::fputs("Failed.\n", stderr);
        std::fprintf(stderr, "open failed: can't open %s for writing.\n", path);
        return -1;
    }
    std::fputs("Writing compiled tags to output file ....", stderr);
    // A short write fails the same way as an error.
    ssize_t written = position > 0 ? write(fd, out_buffer, (size_t)position) : 0;
    if (written != position) {
        std::fputs("Failed.\n", stderr);
        std::fprintf(stderr, "write failed: can't write to %s\n", path);
        close(fd);
        return -1;
    }
    std::fputs("Passed.\n", stderr);
    std::fprintf(stderr, "Wrote '%d' bytes to '%s'.\n", (int)position, path);
    close(fd);
    return 0;
}
