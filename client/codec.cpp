// Byte codecs of the server protocol and the bounded reader of the
// decoders.
//
// Numbers are big-endian. A wire string is one length byte L, L bytes and
// one zero byte (L + 2 bytes). AdapterAddress on the wire:
//   kind 1: kind, 4 address bytes, port character ('1', '2', '9')  6 bytes
//   kind 2: kind, 4 address bytes, 16-bit port                     7 bytes
//   kind 3: kind, 4 address bytes                                  5 bytes
#include "client/codec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int put_u16(unsigned char* p, unsigned value)
{
    // Big-endian: 300 gives 0x01 0x2C; bits above the low 16 are dropped.
    p[0] = (value >> 8) & 0xFF;
    p[1] = value & 0xFF;
    return 2;
}

int get_u16(const unsigned char* p, uint16_t* value)
{
    *value = (uint16_t)((p[0] << 8) | p[1]);
    return 2;
}

int put_u32(unsigned char* p, uint32_t value)
{
    p[0] = (value >> 24) & 0xFF;
    p[1] = (value >> 16) & 0xFF;
    p[2] = (value >> 8) & 0xFF;
    p[3] = value & 0xFF;
    return 4;
}

int get_u32(const unsigned char* p, uint32_t* value)
{
    *value = ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
    return 4;
}

int put_ip(unsigned char* p, const uint8_t ip[4])
{
    std::memcpy(p, ip, 4);
    return 4;
}

int get_ip(const unsigned char* p, uint8_t ip[4])
{
    std::memcpy(ip, p, 4);
    return 4;
}

int qv_string_size(const char* text)
{
    // "abc" needs 5 bytes (length byte, three characters, zero). Null counts as empty (2 bytes),
    // and more than 255 characters give -1.
    size_t n = text ? std::strlen(text) : 0;
    return n > QV_MAX_WIRE_STRING ? -1 : (int)n + 2;
}

int put_string(unsigned char* p, const char* text)
{
    size_t n = text ? std::strlen(text) : 0;
    if (n > QV_MAX_WIRE_STRING)
        return -1;
    p[0] = (unsigned char)n;
    if (n)
        std::memcpy(p + 1, text, n);
    // The zero after the text is always written, even for an empty string, whose wire form is 0 0.
    p[n + 1] = 0;
    return (int)n + 2;
}

int get_string_dup(const unsigned char* p, char** text)
{
    // The copy ends at the first zero within the L bytes, but the return is still L + 2 so the
    // caller steps over the whole wire string, also when malloc failed and text is null.
    size_t n = p[0];
    const char* s = (const char*)p + 1;
    size_t len = strnlen(s, n);
    char* copy = (char*)std::malloc(len + 1);
    if (copy) {
        std::memcpy(copy, s, len);
        copy[len] = 0;
    }
    *text = copy;
    return (int)n + 2;
}

int get_string_ref(const unsigned char* p, const char** text)
{
    *text = (const char*)p + 1;
    return p[0] + 2;
}

int qv_put_adapter(unsigned char* p, const AdapterAddress* address)
{
    switch (address->kind) {
    case QV_ADDR_PORT_CHAR:
        p[0] = address->kind;
        put_ip(p + 1, address->ip);
        p[5] = (unsigned char)address->port_char;
        return 6;
    case QV_ADDR_PORT_NUMBER:
        p[0] = address->kind;
        put_ip(p + 1, address->ip);
        put_u16(p + 5, address->port);
        return 7;
    case QV_ADDR_HOST:
        p[0] = address->kind;
        put_ip(p + 1, address->ip);
        return 5;
    default:
        std::fputs("UNKNOWN address type in qv_put_adapter\n", stdout);
        return -1;
    }
}

int qv_get_adapter(const unsigned char* p, AdapterAddress* address)
{
    // kind is stored before it is checked, so a failing call leaves the unknown kind in address.
    address->kind = p[0];
    switch (address->kind) {
    case QV_ADDR_PORT_CHAR:
        get_ip(p + 1, address->ip);
        address->port_char = (char)p[5];
        if (address->port_char != '1' && address->port_char != '2' && address->port_char != '9')
            return 0;
        return 6;
    case QV_ADDR_PORT_NUMBER:
        get_ip(p + 1, address->ip);
        get_u16(p + 5, &address->port);
        return 7;
    case QV_ADDR_HOST:
        get_ip(p + 1, address->ip);
        return 5;
    default:
        std::fputs("UNKNOWN address type in qv_get_adapter\n", stdout);
        return 0;
    }
}

// --- WireReader ---

bool WireReader::need(size_t n)
{
    // pos > length is tested first so that length - pos cannot wrap; a failed reader stays failed,
    // since ok is never set back to true.
    if (!ok || pos > length || length - pos < n)
        return fail();
    return true;
}

bool WireReader::u8(uint8_t* v)
{
    if (!need(1))
        return false;
    *v = data[pos++];
    return true;
}

bool WireReader::u16(uint16_t* v)
{
    if (!need(2))
        return false;
    pos += get_u16(data + pos, v);
    return true;
}

bool WireReader::u32(uint32_t* v)
{
    if (!need(4))
        return false;
    pos += get_u32(data + pos, v);
    return true;
}

bool WireReader::skip(size_t n)
{
    if (!need(n))
        return false;
    pos += n;
    return true;
}

bool WireReader::seek(size_t position)
{
    // position may equal length, the end of the data, after which nothing is left to read.
    if (!ok || position > length)
        return fail();
    pos = position;
    return true;
}

bool WireReader::bytes(size_t n, const unsigned char** p)
{
    if (!need(n))
        return false;
    *p = data + pos;
    pos += n;
    return true;
}

bool WireReader::string_ref(const char** text)
{
    if (!need(1))
        return false;
    // Two checks: first the length byte, then the whole string of L + 2 bytes from the same
    // position, before the closing byte is overwritten.
    size_t n = data[pos];
    if (!need(n + 2))
        return false;
    data[pos + 1 + n] = 0;   // a non-zero terminator on the wire is not trusted
    *text = (const char*)data + pos + 1;
    pos += n + 2;
    return true;
}

bool WireReader::string_ref(OutsideRef* text)
{
    const char* bytes;
    if (!string_ref(&bytes))
        return false;
    *text = bytes;
    return true;
}

bool WireReader::string_dup(char** text)
{
    if (!need(1))
        return false;
    size_t n = data[pos];
    if (!need(n + 2))
        return false;
    const char* s = (const char*)data + pos + 1;
    size_t len = strnlen(s, n);
    char* copy = (char*)std::malloc(len + 1);
    // A failed allocation marks the reader failed and leaves pos at the start of the string.
    if (!copy)
        return fail();
    std::memcpy(copy, s, len);
    copy[len] = 0;
    *text = copy;
    pos += n + 2;
    return true;
}

bool WireReader::adapter(AdapterAddress* address)
{
    if (!need(1))
        return false;
    std::memset(address, 0, sizeof *address);
    size_t n;
    // The kind byte decides how many bytes must be present before qv_get_adapter reads them; the
    // memset above clears the fields that this kind does not set.
    switch (data[pos]) {
    case QV_ADDR_PORT_CHAR: n = 6; break;
    case QV_ADDR_PORT_NUMBER: n = 7; break;
    case QV_ADDR_HOST: n = 5; break;
    default: return fail();
    }
    if (!need(n))
        return false;
    int used = qv_get_adapter(data + pos, address);
    // A kind-1 port character other than '1', '2' or '9' gives 0, which fails the reader with pos
    // unchanged.
    if (used <= 0)
        return fail();
    pos += (size_t)used;
    return true;
}
