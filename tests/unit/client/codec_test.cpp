// The byte codecs of the server protocol: numbers, address bytes, wire
// strings and the AdapterAddress, each with the bytes it uses.
#include <cstdlib>
#include <string>

#include "client_fixture.h"

namespace {

// Both 16-bit and 32-bit numbers are written most significant byte first, and each call returns
// the bytes it used.
TEST(Codec, NumbersAndAddressBytes)
{
    unsigned char b[4] = {};
    EXPECT_EQ(put_u16(b, 0x12345u), 2);  // the low 16 bits
    EXPECT_EQ(Bytes(b, b + 2), (Bytes{0x23, 0x45}));
    uint16_t u16 = 0;
    EXPECT_EQ(get_u16(b, &u16), 2);
    EXPECT_EQ(u16, 0x2345);

    EXPECT_EQ(put_u32(b, 0xFEDCBA98u), 4);
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{0xFE, 0xDC, 0xBA, 0x98}));
    uint32_t u32 = 0;
    EXPECT_EQ(get_u32(b, &u32), 4);
    EXPECT_EQ(u32, 0xFEDCBA98u);

    const uint8_t ip[4] = {192, 168, 7, 1};
    EXPECT_EQ(put_ip(b, ip), 4);
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{192, 168, 7, 1}));
    uint8_t back[4] = {};
    EXPECT_EQ(get_ip(b, back), 4);
    EXPECT_EQ(Bytes(back, back + 4), (Bytes{192, 168, 7, 1}));
}

// A wire string is a length byte, that many bytes and a zero byte, so it uses length plus 2. "abc"
// uses 5.
TEST(Codec, WireStrings)
{
    struct Case {
        const char* name;
        Bytes wire;
        int used;
        std::string copy;  // get_string_dup: up to the first zero byte
        std::string ref;   // get_string_ref: up to the wire's zero byte
    };
    const Case cases[] = {
        {"three letters", {3, 'a', 'b', 'c', 0, 'x'}, 5, "abc", "abc"},
        {"empty", {0, 0, 'x'}, 2, "", ""},
        {"a zero byte inside", {3, 'a', 0, 'c', 0}, 5, "a", "a"},
        {"longest", [] {
             Bytes w(257, 'z');
             w[0] = 255;
             w[256] = 0;
             return w;
         }(), 257, std::string(255, 'z'), std::string(255, 'z')},
    };
    for (const Case& c : cases) {
        char* copy = nullptr;
        EXPECT_EQ(get_string_dup(c.wire.data(), &copy), c.used) << c.name;
        ASSERT_NE(copy, nullptr) << c.name;
        EXPECT_EQ(std::string(copy), c.copy) << c.name;
        // The copy is a new allocation, while the reference points into the wire just after the
        // length byte.
        EXPECT_NE((const void*)copy, (const void*)(c.wire.data() + 1)) << c.name;
        std::free(copy);
        const char* ref = nullptr;
        EXPECT_EQ(get_string_ref(c.wire.data(), &ref), c.used) << c.name;
        EXPECT_EQ((const void*)ref, (const void*)(c.wire.data() + 1)) << c.name;
        EXPECT_EQ(std::string(ref), c.ref) << c.name;
    }

    // Writing: the text, a null text as the empty string, nothing past 255.
    unsigned char b[300] = {};
    EXPECT_EQ(put_string(b, "abc"), 5);
    EXPECT_EQ(Bytes(b, b + 5), (Bytes{3, 'a', 'b', 'c', 0}));
    EXPECT_EQ(put_string(b, nullptr), 2);
    EXPECT_EQ(Bytes(b, b + 2), (Bytes{0, 0}));
    b[0] = 7;
    // 256 characters do not fit the one-byte length, so the call returns -1 and leaves the buffer
    // untouched.
    EXPECT_EQ(put_string(b, std::string(256, 'z').c_str()), -1);
    EXPECT_EQ(b[0], 7) << "nothing written";
}

// An address is a kind byte and four address bytes, then for kind 1 a port character, for kind 2 a
// big-endian port (0x23, 0x8C is 9100) and for kind 3 nothing more.
TEST(Codec, AdapterAddresses)
{
    struct Case {
        const char* name;
        Bytes wire;
        int used;        // qv_get_adapter
        AdapterAddress address;
        std::string out;  // standard output of qv_get_adapter
    };
    const Case cases[] = {
        {"printer on port 2", {1, 10, 0, 0, 5, '2'}, 6, {1, {10, 0, 0, 5}, '2', 0}, ""},
        {"printer on port 9", {1, 10, 0, 0, 5, '9'}, 6, {1, {10, 0, 0, 5}, '9', 0}, ""},
        {"address and port", {2, 10, 0, 0, 6, 0x23, 0x8C}, 7, {2, {10, 0, 0, 6}, 0, 9100}, ""},
        {"address alone", {3, 10, 0, 0, 7}, 5, {3, {10, 0, 0, 7}, 0, 0}, ""},
        {"bad port character", {1, 10, 0, 0, 5, '3'}, 0, {}, ""},
        {"unknown kind", {4, 10, 0, 0, 5}, 0, {},
         "UNKNOWN address type in qv_get_adapter\n"},
    };
    for (const Case& c : cases) {
        AdapterAddress got{};
        testing::internal::CaptureStdout();
        int used = qv_get_adapter(c.wire.data(), &got);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.name;
        EXPECT_EQ(used, c.used) << c.name;
        // A result of 0 means the bytes were rejected, as with port character '3' or kind 4, so
        // the address is not compared.
        if (used == 0)
            continue;
        EXPECT_EQ(got.kind, c.address.kind) << c.name;
        EXPECT_EQ(Bytes(got.ip, got.ip + 4), Bytes(c.address.ip, c.address.ip + 4)) << c.name;
        if (got.kind == QV_ADDR_PORT_CHAR)
            EXPECT_EQ(got.port_char, c.address.port_char) << c.name;
        if (got.kind == QV_ADDR_PORT_NUMBER)
            EXPECT_EQ(got.port, c.address.port) << c.name;
        // Written back, the same bytes.
        unsigned char b[8] = {};
        // Writing the address back must give the same byte count and the same bytes.
        EXPECT_EQ(qv_put_adapter(b, &got), used) << c.name;
        EXPECT_EQ(Bytes(b, b + used), c.wire) << c.name;
    }
}

}  // namespace
