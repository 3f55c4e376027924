// Byte codecs of the Corvane server protocol: big-endian numbers, wire
// strings (length byte L, L bytes, zero byte), address bytes and the
// AdapterAddress. Each returns the bytes it consumed or produced. WireReader
// is the bounded form that every decoder of the library reads replies with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/qvapi.h"

// Longest text a wire string can carry.
constexpr size_t QV_MAX_WIRE_STRING = 255;

int put_u16(unsigned char* p, unsigned value);
int get_u16(const unsigned char* p, uint16_t* value);
int put_u32(unsigned char* p, uint32_t value);
int get_u32(const unsigned char* p, uint32_t* value);
int put_ip(unsigned char* p, const uint8_t ip[4]);
int get_ip(const unsigned char* p, uint8_t ip[4]);
// Writes a wire string; -1 (nothing written) for a text longer than 255
// characters. A null text is written as the empty string.
int put_string(unsigned char* p, const char* text);
// The readers below trust p to hold the whole wire string (L + 2 bytes):
// reply data from the server is read through WireReader instead.
// A copy of the string up to its first zero byte (null when memory ran out).
int get_string_dup(const unsigned char* p, char** text);
// The string where it lies, ended by the wire's zero byte.
int get_string_ref(const unsigned char* p, const char** text);
// 6, 7 or 5; -1 for another kind (after a line on standard output).
int qv_put_adapter(unsigned char* p, const AdapterAddress* address);
// 6, 7 or 5; 0 for another kind or a kind-1 port character other than
// '1', '2', '9'.
int qv_get_adapter(const unsigned char* p, AdapterAddress* address);
// Bytes a text takes as a wire string, -1 when it is too long.
int qv_string_size(const char* text);

// Bounded reader over reply data. Every read checks the bytes that are
// left; the first failure sets ok to false and every later read fails too.
// Strings read in place are terminated in the buffer itself (the byte after
// the text is set to zero), so the data must be writable.
struct WireReader {
    unsigned char* data;
    size_t length;
    size_t pos;
    bool ok;

    WireReader(unsigned char* d, size_t n) : data(d), length(n), pos(0), ok(true) {}
    size_t left() const { return ok && pos <= length ? length - pos : 0; }
    bool need(size_t n);
    bool u8(uint8_t* v);
    bool u16(uint16_t* v);
    bool u32(uint32_t* v);
    bool skip(size_t n);
    bool seek(size_t position);      // absolute, within the data
    bool bytes(size_t n, const unsigned char** p);
    bool string_ref(const char** text);
    bool string_ref(OutsideRef* text);   // a reply's text: outside text
    bool string_dup(char** text);
    bool adapter(AdapterAddress* address);
    bool fail() { ok = false; return false; }
};
