// Where the secrets lie in the messages the trace dumps: SNMP communities
// (Add printer, Change printer, Printer entry), the print server's adapter
// password (adapter variable 6/13) and tag values whose tag names a
// community or password. The trace shows those bytes as '*'.
#include <cstdint>
#include <cstring>
#include <strings.h>

#include "client/adapter_vars.h"
#include "client/codec.h"
#include "client/tags.h"
#include "client/trace.h"

namespace {

// Collects secret byte ranges as begin/end pairs into a caller's array that holds max pairs, so
// out must have room for 2*max values; count tells how many pairs are stored.
struct Ranges {
    size_t* out;
    size_t max;
    size_t count = 0;
    void add(size_t begin, size_t end)
    {
        // Empty or reversed ranges are dropped. Once max pairs are stored, any further range is
        // ignored, so a caller never sees more than max.
        if (count < max && end > begin) {
            out[2 * count] = begin;
            out[2 * count + 1] = end;
            ++count;
        }
    }
};

// Skips a wire string; adds its text bytes when secret. false past the data.
bool string_at(WireReader& r, Ranges* secret)
{
    uint8_t n;
    // A wire string is a length byte, n text bytes and one more byte. begin marks the length byte,
    // so the text spans begin+1 to begin+1+n. For example, n=5 at pos 10 records [11,16) and
    // leaves the reader at 17.
    size_t begin = r.pos;
    if (!r.u8(&n) || !r.skip((size_t)n + 1))
        return false;
    if (secret)
        secret->add(begin + 1, begin + 1 + n);
    return true;
}

// Used when a tag message's layout can't be read: it may hold a secret if any row of the tag table
// has a name that qv_secret_tag_name flags.
bool any_secret_tag()
{
    for (unsigned i = 0; i < QvTagTable.count; ++i)
        if (qv_secret_tag_name(QvTagTable.rows[i].name.bytes()))
            return true;
    return false;
}

// Only group 6, index 13 counts.
bool adapter_password(unsigned group, unsigned index)
{
    return group == 6 && index == 13;
}

}  // namespace

// The match ignores case, so names such as "ReadCommunity" or "PASSWORD" both match; a null name
// gives false.
bool qv_secret_tag_name(const char* name)
{
    return name && (strcasestr(name, "communit") || strcasestr(name, "passw"));
}

// Reads a 16-bit count, then that many entries, each a 16-bit tag index and a value whose size
// follows from the tag's type. Only TAG_STRING values of secret-named tags are recorded, shifted
// by offset so the ranges index the enclosing message. Returns the number of pairs stored.
size_t qv_tag_stream_secrets(const unsigned char* stream, size_t length, size_t offset,
                             size_t* ranges, size_t max_ranges)
{
    Ranges out{ranges, max_ranges};
    WireReader r(const_cast<unsigned char*>(stream), length);
    uint16_t count;
    if (!r.u16(&count))
        return 0;
    for (unsigned i = 0; i < count; ++i) {
        uint16_t index;
        if (!r.u16(&index))
            break;
        // An unknown tag index ends the scan, because the size of its value, and so the place of
        // every later entry, can't be found.
        const TagDef* d = tag_definition(index);
        if (d == nullptr)
            break;
        switch (d->type) {
        case TAG_INFORMATION:
        case TAG_INFORMATION_PARAM:
        case TAG_END_ARRAY:
        // These four types share the length-prefixed string form, but only TAG_STRING values can
        // be marked; the others are only stepped over.
        case TAG_STRING: {
            uint8_t n;
            size_t begin = r.pos;
            // A string running past the data ends the scan, and the ranges found so far are
            // returned.
            if (!r.u8(&n) || !r.skip((size_t)n + 1))
                return out.count;
            if (d->type == TAG_STRING && qv_secret_tag_name(d->name.bytes()))
                out.add(offset + begin + 1, offset + begin + 1 + n);
            break;
        }
        case TAG_BYTE: case TAG_ENUM_BYTE: case TAG_MASK_BYTE: case TAG_INDEX_OF_ARRAY:
            r.skip(1);
            break;
        case TAG_INTEGER: case TAG_POSITIVE_INTEGER: case TAG_ENUM_WORD: case TAG_MASK_WORD:
            r.skip(2);
            break;
        case TAG_LONG: case TAG_POSITIVE_LONG: case TAG_ENUM_LONG: case TAG_MASK_LONG:
        case TAG_IP_ADDRESS:
            r.skip(4);
            break;
        // Any other type advances nothing past its index.
        default:
            break;
        }
        // A fixed-size skip past the data leaves r.ok false and ends the loop; the pairs already
        // stored are kept.
        if (!r.ok)
            break;
    }
    return out.count;
}

// Picks the message layout from command, sub and direction, then records the secret byte ranges of
// data as offsets into it and returns the pair count. The if chain below takes the first layout
// whose flag holds.
size_t qv_secret_ranges(unsigned command, unsigned sub, bool request, const unsigned char* data,
                        size_t length, size_t* ranges, size_t max_ranges)
{
    Ranges out{ranges, max_ranges};
    bool names = request && command == QV_PRINTER_LIST &&
                 (sub == QV_ADD_PRINTER || sub == QV_CHANGE_PRINTER);
    bool adapter_write = request && command == QV_ADAPTER_CMD && sub == QV_ADAPTER_DATA;
    bool tag_write = request && (command == QV_PRINTER_CMD || command == QV_ADAPTER_CMD) &&
                     sub == QV_SET_TAG_VARS;
    bool entry = !request && command == QV_PRINTER_LIST && sub == QV_PRINTER_ENTRY_REPLY;
    bool adapter_reply = !request && command == QV_ADAPTER_CMD && sub == QV_DATA_REPLY;
    bool tag_reply = !request && (command == QV_PRINTER_CMD || command == QV_ADAPTER_CMD) &&
                     sub == QV_TAG_VARS_REPLY;

    if (data == nullptr) {
        // A fragment whose place in its message is unknown: all of it is
        // masked when the message can carry a secret.
        bool secret = names || adapter_write || entry || adapter_reply ||
                      ((tag_write || tag_reply) && any_secret_tag());
        if (secret)
            out.add(0, SIZE_MAX);
        return out.count;
    }
    WireReader r(const_cast<unsigned char*>(data), length);
    if (names) {
        AdapterAddress a;
        // Add or Change printer request: an address, one visible string, then two masked strings.
        // The chain stops at the first field that runs past the data.
        if (r.adapter(&a) && string_at(r, nullptr) && string_at(r, &out))
            string_at(r, &out);
    } else if (entry) {
        AdapterAddress a;
        uint16_t skip;
        // Printer-entry reply: an address, two visible strings, a masked string, three 16-bit
        // words and a second masked string.
        if (r.adapter(&a) && string_at(r, nullptr) && string_at(r, nullptr) && string_at(r, &out) &&
            r.u16(&skip) && r.u16(&skip) && r.u16(&skip))
            string_at(r, &out);
    } else if (tag_write) {
        AdapterAddress a;
        uint8_t group, flag;
        // Set-tag request: an address, a group byte and a flag byte, plus two more bytes only when
        // the flag is 1. The tag stream follows, and passing r.pos as offset makes its ranges
        // index data.
        if (r.adapter(&a) && r.u8(&group) && r.u8(&flag) && (flag != 1 || r.skip(2)))
            out.count = qv_tag_stream_secrets(data + r.pos, length - r.pos, r.pos, ranges,
                                              max_ranges);
    } else if (tag_reply) {
        out.count = qv_tag_stream_secrets(data, length, 0, ranges, max_ranges);
    } else if (adapter_write) {
        AdapterAddress a;
        uint8_t op;
        // Only operation 1 is parsed as variable writes; any other operation leaves nothing
        // masked.
        if (!r.adapter(&a) || !r.u8(&op) || op != 1)
            return out.count;
        uint8_t group, index, len;
        // Each write is a group, index and length byte followed by a value. The value's size comes
        // from the adapter variable table, not from the length byte, so a variable missing from
        // the table ends the scan.
        while (r.u8(&group) && r.u8(&index) && r.u8(&len)) {
            int row = find_adapter_var(group, index);
            if (row < 0)
                break;
            size_t n;
            switch (AdapterVarTable[row].type) {
            // Raw and text values take the table's fixed length; unknown types take zero bytes.
            case AV_RAW: case AV_TEXT: n = AdapterVarTable[row].length; break;
            case AV_NUMBER: case AV_ENABLE: case AV_ENUM: n = 1; break;
            case AV_WORD: n = 2; break;
            case AV_IP: n = 4; break;
            default: n = 0; break;
            }
            size_t begin = r.pos;
            if (!r.skip(n))
                break;
            if (adapter_password(group, index))
                out.add(begin, begin + n);
        }
    } else if (adapter_reply) {
        uint8_t skip, group, index, len;
        // A reply has one leading byte before its records, and here each record's own length byte
        // gives its value size.
        if (!r.u8(&skip))
            return out.count;
        while (r.u8(&group) && r.u8(&index) && r.u8(&len)) {
            size_t begin = r.pos;
            if (!r.skip(len))
                break;
            // Only the password variable's value is masked; the group, index and length bytes stay
            // visible.
            if (adapter_password(group, index))
                out.add(begin, begin + len);
        }
    }
    return out.count;
}
