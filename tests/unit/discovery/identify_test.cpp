// Identification rules: adapter values, system descriptions, the NPA model
// class, the port request, the type table and the port walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/identify.h"
#include "discovery/type_table.h"

namespace {

// Views a string's bytes, zero bytes included, as the unsigned buffer the identification functions
// take; the pointer is valid only while the string lives.
const unsigned char* bytes(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(Identify, AdapterIdentification)
{
    // Each character is followed by a zero byte, and the explicit length keeps the zeros a plain
    // literal would stop at; the literal is split before each digit because a digit right after \0
    // would join an octal escape.
    std::string wide("V\0Q\0" "9\0" "7\0" "0\0" "0\0" "k\0", 14);
    struct Case {
        std::string value;
        int want;
    } cases[] = {
        {"HAL0001", PS_HALVERN},
        {"HJQ0002", PS_HALVERN_JQ},
        {wide, PS_VANTREL_Q9700K},
        {std::string("Q\0" "9\0" "7\0" "0\0" "0", 9), PS_VANTREL_Q9700K},
        {std::string("Q\0" "9\0" "7\0" "0", 7), -1},
        {"HAL00010", -1},
        {"Q9700", -1},
        {"0000000", -1},
    };
    // As the cases expect, nine bytes starting at Q, without the last zero byte, still match,
    // while seven bytes, an eighth character or the bare text give -1.
    for (const Case& c : cases)
        EXPECT_EQ(adapter_identification_type(bytes(c.value), c.value.size()), c.want)
            << c.value;
}

TEST(Identify, SystemDescription)
{
    struct Case {
        const char* descr;
        int type;
        const char* model;
    } cases[] = {
        {"HP ETHERNET MULTI-ENVIRONMENT,JETDIRECT,PRINT SERVER", PS_JETDIRECT, ""},
        {"Xerox DocuPrint printer", PS_XEROX_INA, "Xerox DocuPrint printer"},
        {"Xerox WorkCentre", -1, ""},
        {"KYOCERA Printer", PS_KYOCERA_INA, "KYOCERA Printer"},
        {"Kyocera network printer", PS_KYOCERA_INA, "Kyocera network printer"},
        {"DVC Network Printer", PS_DVC_INA, "DVC Network Printer"},
        {"DVC Lumaset printer", PS_DVC_INA, "DVC Lumaset printer"},
        {"DVC Network Adapter", -1, ""},
        {"DVC Printer", -1, ""},
        {"Tektronix Phaser color printer, Ethernet, v1.2", PS_TEKTRONIX_INA, "Tektronix Phaser color printer"},
        {"Tektronix, Phaser printer", PS_TEKTRONIX_INA, "Tektronix, Phaser printer"},
        {"Tektronix Phaser printer", PS_TEKTRONIX_INA, "Tektronix Phaser printer"},
        {"Tektronix scope", -1, ""},
        {"Linux box", -1, ""},
    };
    for (const Case& c : cases) {
        std::string model;
        int type = system_description_type(c.descr, &model);
        EXPECT_EQ(type, c.type) << c.descr;
        // The JetDirect case's model is not compared here; its model text is checked through
        // jetdirect_model below, and a -1 case has no model to compare.
        if (c.type >= 0 && c.type != PS_JETDIRECT)
            EXPECT_EQ(model, c.model) << c.descr;
    }
    EXPECT_EQ(jetdirect_model("MFG:HP;MODEL:HP printer model 5;CMD:PCL;"), "HP printer model 5");
    // A MODEL field that ends the string without a closing ';' runs to the end.
    EXPECT_EQ(jetdirect_model("MFG:HP;MODEL:HP printer"), "HP printer");
    // With no MODEL field the fixed fallback name comes back.
    EXPECT_EQ(jetdirect_model("MFG:HP;CMD:PCL;"), "Unknown Printer");
}

TEST(Identify, ModelClass)
{
    struct Case {
        int status;
        std::vector<unsigned char> data;
        int want;
    } cases[] = {
        {0, {0, 6, 0x15, 4}, MODEL_CLASS_UNKNOWN},
        {0x84, {0, 6, 0x15, 4, 0, 0x83}, MODEL_CLASS_UNKNOWN},
        {0x84, {0, 6, 0x15, 0, 0, 0x83}, 1},
        {0, {0, 6, 0x15, 0, 0, 0}, 7},
        {0, {0, 6, 0x15, 0, 0, 1}, 16},
        {0, {0, 6, 0x15, 0, 0, 2}, 15},
        {0, {0, 6, 0x15, 0, 0, 0x80}, 9},
        {0, {0, 6, 0x15, 0, 0, 0x81}, 9},
        {0, {0, 6, 0x15, 0, 0, 0x82}, 2},
        {0, {0, 6, 0x15, 0, 0, 0x83}, 1},
        {0, {0, 6, 0x15, 0, 1, 0x00}, 21},
        {0, {0, 6, 0x15, 0, 1, 0x01}, 22},
        {0, {0, 6, 0x15, 0, 1, 0x7f}, 22},
        {0, {0, 6, 0x15, 0, 1, 0x80}, 0},
        {0, {0, 6, 0x15, 0, 0, 0x84}, 0},
        {0, {0, 6, 0x15, 0, 0}, -1},
        {0, {}, -1},
    };
    // Replies shorter than six bytes, the empty one included, give -1, except that a four-byte
    // reply with a nonzero fourth byte gives MODEL_CLASS_UNKNOWN, so that byte is judged before
    // the length; otherwise the class follows the fifth and sixth bytes.
    for (const Case& c : cases)
        EXPECT_EQ(model_class_of_reply(c.status, c.data.data(), c.data.size()), c.want);
}

TEST(Identify, PortRequest)
{
    // Builds a four-byte head and eight two-byte entries whose first bytes come from kinds, the
    // rest padded with 0xff; for {1} that is 0,6,0x0c,0, then 1,0, then seven 0xff,0 pairs, 20
    // bytes in all.
    auto table = [](std::vector<unsigned char> kinds) {
        std::vector<unsigned char> d = {0, 6, 0x0c, 0};
        kinds.resize(8, 0xff);
        for (unsigned char k : kinds) {
            d.push_back(k);
            d.push_back(0);
        }
        return d;
    };
    struct Case {
        std::vector<unsigned char> kinds;
        bool ok;
        std::string request;
        int parallel;
    } cases[] = {
        {{1}, true, std::string("\x00\x81\x02\x81\x01", 5), 1},
        {{1, 1, 1}, true, std::string("\x00\x81\x02\x81\x01\x82\x02\x82\x01", 9), 3},
        {{0, 0}, true, std::string("\x00\x91\x02\x91\x01", 5), 0},
        {{2, 2}, true, std::string("\x00\x10\x03\x10\x02\x10\x03\x10\x02", 9), 0},
        {{}, true, std::string("\x00", 1), 0},
        {{1, 3}, false, "", 0},
    };
    // As the cases show, every request starts with a zero byte and is only that byte when no entry
    // has a known kind; parallel counts the entries of kind 1, and mixing kinds 1 and 3 fails.
    for (const Case& c : cases) {
        std::vector<unsigned char> d = table(c.kinds);
        std::string request;
        // Starts at -1 so that a success which never writes it fails the comparison.
        int parallel = -1;
        EXPECT_EQ(build_port_request(d.data(), d.size(), &request, &parallel), c.ok);
        if (c.ok) {
            EXPECT_EQ(request, c.request);
            EXPECT_EQ(parallel, c.parallel);
        }
    }
    // A reply holding one entry instead of eight is rejected.
    std::vector<unsigned char> short_reply = {0, 6, 0x0c, 0, 1, 0};
    std::string r;
    int p;
    EXPECT_FALSE(build_port_request(short_reply.data(), short_reply.size(), &r, &p));
}

TEST(Identify, TypeIndex)
{
    const int U = MODEL_CLASS_UNKNOWN;
    struct Case {
        int cls, n, p, want;
    } cases[] = {
        {U, 1, 0, 3},  {U, 2, 5, 3},  {U, 3, 0, 4},  {U, 4, 0, 0},
        {7, 2, 0, 9},  {0, 2, 1, 9},  {2, 3, 0, 20}, {1, 3, 2, 18}, {9, 3, 0, 10},
        {7, 3, 0, 0},  {7, 1, 0, 7},  {15, 1, 0, 15}, {16, 1, 0, 16}, {21, 1, 0, 21},
        {22, 1, 0, 22}, {7, 1, 1, 0}, {2, 1, 1, 19}, {1, 1, 2, 17}, {8, 1, 1, 8},
        {9, 1, 1, 8},  {2, 1, 0, 0},  {0, 1, 0, 0},  {1, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(npa_type_index(c.cls, c.n, c.p), c.want)
            << c.cls << " " << c.n << " " << c.p;
    EXPECT_STREQ(print_server_type_name(18), "Halvern W71Xx 3 Port");
    EXPECT_STREQ(print_server_type_name(99), "UNKNOWN");
    EXPECT_EQ(print_server_type_index("Vantrel Q9700k"), 23);
    // Lookup by name needs the whole name; a prefix of a known name gives -1.
    EXPECT_EQ(print_server_type_index("Halvern W71Xx 3"), -1);
}

// One port-reply entry: the group byte, 2, 1, the state byte, the group byte again, 1, a one-byte
// text length and the text; only the low byte of the size is stored, so texts must stay under 256
// bytes.
std::string answer(unsigned g, unsigned state, const std::string& text)
{
    std::string a;
    a += char(g);
    a += char(2);
    a += char(1);
    a += char(state);
    a += char(g);
    a += char(1);
    a += char(text.size());
    a += text;
    return a;
}

// Collects each reported port and text as "port:text" in the order the walk calls back.
std::vector<std::string> walk(const std::string& reply, bool keep)
{
    std::vector<std::string> out;
    walk_port_reply(bytes(reply), reply.size(), keep, [&](int port, const std::string& text) {
        out.push_back(std::to_string(port) + ":" + text);
    });
    return out;
}

TEST(Identify, PortWalk)
{
    // Every reply here starts with one zero byte before its entries.
    std::string reply = std::string(1, '\0') + answer(0x81, 0, "left") + answer(0x82, 1, "gone") +
                        answer(0x91, 0, "serial") + answer(0x10, 0, "data") +
                        answer(0x11, 1, "eleven");
    // Without keep, only state-0 entries of groups 0x81 and 0x10 are reported; keep adds the
    // state-1 entry of 0x82 but not that of 0x11, and the 0x91 entry appears in neither walk.
    EXPECT_EQ(walk(reply, false), (std::vector<std::string>{"1:left", "1:data"}));
    EXPECT_EQ(walk(reply, true), (std::vector<std::string>{"1:left", "2:gone", "1:data"}));
    // An unknown group ends the walk; a text longer than the reply is cut.
    std::string odd = std::string(1, '\0') + answer(0x81, 0, "one") + answer(0x33, 0, "x") +
                      answer(0x82, 0, "two");
    EXPECT_EQ(walk(odd, false), (std::vector<std::string>{"1:one"}));
    std::string cut = std::string(1, '\0') + answer(0x80, 0, "truncated text");
    // Dropping five bytes leaves nine of the fourteen text bytes, and the walk still reports those
    // nine.
    cut.resize(cut.size() - 5);
    EXPECT_EQ(walk(cut, false), (std::vector<std::string>{"1:truncated"}));
    // A reply of only the leading byte, or no bytes at all, reports no port.
    EXPECT_TRUE(walk(std::string(1, '\0'), false).empty());
    EXPECT_TRUE(walk("", false).empty());
}

}  // namespace
