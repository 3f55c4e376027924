// Protocol trace: dumps, header dump, names, masks, and the status-report
// texts.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "client_fixture.h"
#include "client/status_report.h"
#include "client/trace.h"
#include "runtime/trace_file.h"
#include "tests/unit/character_set.h"

namespace {

TEST(Trace, HexDumps)
{
    // Bytes 0..15 are the letters A..P; the last four are replaced by 0x1f, 0x80, 0x7f and 0x9b,
    // none printable, so each shows as '.' in the text column.
    Bytes twenty(20);
    for (int i = 0; i < 20; ++i)
        twenty[i] = (unsigned char)(0x41 + i);
    twenty[16] = 0x1f;
    twenty[17] = 0x80;
    twenty[18] = 0x7f;
    twenty[19] = 0x9b;
    // Sixteen bytes go on each line. A short last line is padded with spaces to the full hex
    // width, so the tab and the text column line up with the full line above.
    std::string out = traced(1, [&] { trace_hex_dump(twenty.data(), 20, 1); });
    EXPECT_EQ(out,
              "| 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 \tABCDEFGHIJKLMNOP\n"
              "| 1f 80 7f 9b                                     \t....\n");
    // A third argument of 0 drops the tab and text column; exactly sixteen bytes give one line and
    // no empty second line.
    out = traced(1, [&] { trace_hex_dump(twenty.data(), 16, 0); });
    EXPECT_EQ(out, "| 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 \n");
    // Zero bytes print nothing at all, not even the leading "| ".
    EXPECT_EQ(traced(1, [&] { trace_hex_dump(twenty.data(), 0, 1); }), "");
    // One range given as a start/end pair, half-open: {1, 3} masks offsets 1 and 2, so "B" and "C"
    // become "**" in hex and "*" in text, while offset 3 ("D") shows.
    size_t ranges[] = {1, 3};
    out = traced(1, [&] { trace_hex_dump_masked(twenty.data(), 4, 1, ranges, 1); });
    EXPECT_EQ(out, "| 41 ** ** 44                                     \tA**D\n");
}

TEST(Trace, HeaderDumpAndNames)
{
    // The length field prints as 0c, which is 12: 11 header bytes plus the one body byte. Flags
    // 0x0009 decode to ACK and CONTINUE in the flag line.
    Bytes h = packet(0x0009, 2, 7, 12, 3, 4, {0});
    std::string out = traced(1, [&] { trace_header(h.data()); });
    // The first output line is skipped; only the lines after it are compared.
    size_t first = out.find('\n');
    EXPECT_EQ(out.substr(first + 1),
              "| QV Header:\tlen(0c) cli_ident(07) srv_ident(0c) seq(02)\n"
              "|\t\tcommand(03) subcommand(04)\n|\n"
              "| \tACK\tCONTINUE\n"
              "|\tPrinter status, Current status\n\n");
    EXPECT_EQ(std::string(command_name(3, 4)), "Printer status, Current status");
    // A known command with an unnamed subcommand keeps the comma and a trailing space, while an
    // unknown command gets one fixed text.
    EXPECT_EQ(std::string(command_name(6, 6)), "Server info, ");
    EXPECT_EQ(std::string(command_name(5, 240)), "Adapter, Get tag vars");
    EXPECT_EQ(std::string(command_name(9, 1)), "UNKNOWN command");
    // 0x0141 has three bits set (0x0001, 0x0040, 0x0100) and yields three names, low bit first.
    out = traced(1, [] { print_feature_flags(0x0141); });
    EXPECT_EQ(out, " READ_OPPANEL LOCK_PANEL GET_STATUS\n");
    // Three calls give only two lines, so one of the two adapter codes prints nothing.
    out = traced(1, [] { printer_model_name(999); adapter_model_name(0); adapter_model_name(6); });
    EXPECT_EQ(out, "Unknown printer\nUnknown adapter\n");
    // Bits are written most significant first: 0xA5 is 1010 0101.
    EXPECT_EQ(std::string(byte_to_bit_string(0xA5)), "10100101");
    testing::internal::CaptureStdout();
    // print_header writes to stdout on one line, with the short labels com/sub and no "| " prefix.
    print_header(h.data());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "QV Header: len(0c) cli_ident(07) srv_ident(0c) seq(02) com(03) sub(04) FLAGS: ACK "
              "CONTINUE Printer status, Current status\n");
}

// The model and print-server type tables: which codes are named, and a
// name of each kind (a maker's catch-all, a maker's model, a type).
TEST(Trace, ModelAndTypeNames)
{
    // Every 16-bit code writes exactly one line, so the line count equals 0x10000.
    std::string models = traced(1, [] {
        for (unsigned code = 0; code <= 0xffff; ++code)
            printer_model_name(code);
    });
    size_t unknown = 0;
    // Each match is counted, then the search resumes one past its start, so no occurrence is
    // counted twice.
    for (size_t at = 0; (at = models.find("Unknown printer\n", at)) != std::string::npos; ++at)
        ++unknown;
    EXPECT_EQ(std::count(models.begin(), models.end(), '\n'), 0x10000);
    EXPECT_EQ(0x10000 - unknown, 39u);   // every other code is "Unknown printer"
    // Over all 16-bit types only 15 lines appear: most types write nothing, and "Unknown" comes
    // from a single type.
    std::string types = traced(1, [] {
        for (unsigned type = 0; type <= 0xffff; ++type)
            adapter_model_name(type);
    });
    EXPECT_EQ(std::count(types.begin(), types.end(), '\n'), 15);   // 14 types and "Unknown"
    // Each case pairs a call with the exact text it must write; an empty text means the call
    // writes nothing.
    struct Case {
        std::function<void()> write;
        const char* line;
    } cases[] = {
        {[] { printer_model_name(3); }, "Halvern printer model 3\n"},
        {[] { printer_model_name(11); }, "Unknown printer\n"},
        {[] { printer_model_name(1001); }, "Halvern printer model 1001\n"},
        {[] { printer_model_name(2000); }, "Vantrel printer\n"},
        {[] { printer_model_name(2001); }, "Vantrel printer model 2001\n"},
        {[] { printer_model_name(2007); }, "Unknown printer\n"},
        {[] { printer_model_name(6000); }, "Wend printer\n"},
        {[] { adapter_model_name(4); }, "Halvern JQe/Tolm\n"},
        {[] { adapter_model_name(13); }, "Xerox INA\n"},
        {[] { adapter_model_name(14); }, ""},
        {[] { adapter_model_name(16); }, "Halvern Q64Xx\n"},
        {[] { adapter_model_name(17); }, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(traced(1, c.write), c.line);
}

TEST(Trace, MaskZeroOpensNothing)
{
    // With a debug level of 0, opening the trace on "-" returns 0 and leaves no trace stream, so
    // dumps write nothing to stdout.
    DebugLevel = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(open_trace_file("-"), 0);
    trace_hex_dump((const unsigned char*)"abc", 3, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(qv_trace(), nullptr);
}

TEST(Trace, SecretRanges)
{
    // An address of six bytes, then three strings, each a length byte, its characters and a NUL:
    // "lp" at 6, "pub" at 10, "pw" at 15.
    Bytes add = {1, 10, 0, 0, 5, '1', 2, 'l', 'p', 0, 3, 'p', 'u', 'b', 0, 2, 'p', 'w', 0};
    size_t r[16];
    // Command 1/3 marks the last two strings. The return is the number of ranges, written as
    // start/end pairs; the 8 is the room for pairs in r.
    ASSERT_EQ(qv_secret_ranges(1, 3, true, add.data(), add.size(), r, 8), 2u);
    // Only the characters are covered: "pub" is [11, 14) and "pw" is [16, 18); length bytes and
    // NULs stay visible.
    EXPECT_EQ(r[0], 11u);
    EXPECT_EQ(r[1], 14u);
    EXPECT_EQ(r[2], 16u);
    EXPECT_EQ(r[3], 18u);
    // Command 1/2 carries no secret, so it gives no range.
    EXPECT_EQ(qv_secret_ranges(1, 2, true, add.data(), add.size(), r, 8), 0u);
    // Adapter password write: group 6, index 13, 8 raw bytes.
    Bytes write = {3, 10, 0, 0, 5, 1, 6, 13, 8, 1, 2, 3, 4, 5, 6, 7, 8, 6, 3, 1, 9};
    // The eight raw bytes after the group, index and length bytes (6, 13, 8) occupy [9, 17).
    ASSERT_EQ(qv_secret_ranges(5, 2, true, write.data(), write.size(), r, 8), 1u);
    EXPECT_EQ(r[0], 9u);
    EXPECT_EQ(r[1], 17u);
    // A later fragment of a message that may carry a secret: all of it.
    ASSERT_EQ(qv_secret_ranges(1, 8, false, nullptr, 0, r, 8), 1u);
    EXPECT_EQ(r[0], 0u);
    EXPECT_EQ(qv_secret_ranges(2, 7, false, nullptr, 0, r, 8), 0u);
    EXPECT_TRUE(qv_secret_tag_name("Read Community"));
    EXPECT_TRUE(qv_secret_tag_name("adapter_password"));
    EXPECT_FALSE(qv_secret_tag_name("contact"));
}

// Decodes a report, renders it into a 1024-byte buffer and frees the report before returning the
// copied text. A failed decode fails the test.
std::string status_text(const Bytes& data)
{
    StatusReport r;
    EXPECT_EQ(decode_status_report(data.data(), data.size(), &r), 0);
    char text[1024];
    trace_status_text(&r, text, sizeof text);
    free_status_report(&r);
    return text;
}

// A block is a five-byte head (area, location, id, alert code, value kind) followed by the raw
// value bytes.
Bytes block(uint8_t area, uint8_t location, uint8_t id, uint8_t code, uint8_t kind = 0,
            Bytes value = {})
{
    Bytes b(5 + value.size(), 0);
    b[0] = area;
    b[1] = location;
    b[2] = id;
    b[3] = code;
    b[4] = kind;
    std::copy(value.begin(), value.end(), b.begin() + 5);
    return b;
}

// A report head is the kind, three zero bytes and a block-count byte, followed by the blocks end
// to end. The count byte limits a report to 255 blocks.
Bytes report(uint8_t kind, const std::vector<Bytes>& blocks)
{
    Bytes r{kind, 0, 0, 0, (unsigned char)blocks.size()};
    for (const Bytes& b : blocks)
        r.insert(r.end(), b.begin(), b.end());
    return r;
}

TEST(Trace, StatusTexts)
{
    // Each rendered entry is preceded by this separator, so the expected texts are built as a
    // prefix plus C plus the entry.
    const std::string C = "\n|        ";
    const std::string EXT = "| NPA Extended Status: \n|         ";
    const std::string INFO = "|   NPA Informational Status: \n|         ";
    struct Case {
        const char* name;
        Bytes data;
        std::string text;
    } cases[] = {
        {"snmp bits", {6, 0, 0, 0x02, 0x01},
         "| SNMP Status:\n|        Operator Intervention Required\n|        Offline\n"},
        {"snmp bits service", {6, 0, 0, 0x01, 0x00}, "| SNMP Status:\n|        Service Request\n"},
        {"snmp bits ready", {6, 0, 0, 0, 0}, "| SNMP Status:\n|        Ready\n"},
        {"snmp code 48", {5, 0, 0, 0, 48}, "| SNMP Status:\n|        Unknown status "},
        {"snmp code 44", {5, 0, 0, 0, 44}, "| SNMP Status:\n|        Toner low "},
        {"escape input", {4, 0, 0, 0, 3, 0, 1, 0, 6, 0, 1, 0, 0, 3, 0x28, 0, 3, 0, 1, 0, 0, 0, 8,
                          0, 4, 0, 1, 0, 0, 0, 1},
         "| SNMP (ESCAPE) Status: \n|         " + C + "inputMediaSupplyEmpty :Input #1"},
        {"escape no label", {4, 0, 0, 0, 2, 0, 1, 0, 6, 0, 1, 0, 0, 3, 0x28, 0, 3, 0, 1, 0, 0, 0, 11},
         "| SNMP (ESCAPE) Status: \n|         " + C + "inputMediaSupplyEmpty"},
        {"serial error", report(2, {block(6, 3, 9, 255)}), EXT + C + "54 Serial Error"},
        {"head id", report(2, {block(6, 3, 9, 1)}), EXT + C + "Head Id (9)"},
        {"out of toner", report(2, {block(10, 8, 0, 1)}), EXT + C + "Out of toner: Unknown "},
        {"area 7 location 5", report(2, {block(7, 5, 1, 1)}),
         EXT + C + "UNKNOWN (area:7, location:5, Id:1, Alert Code:1)"},
        {"area 10 location 5", report(2, {block(10, 5, 1, 1)}), EXT},
        {"jam unmatched", report(2, {block(5, 1, 255, 7)}),
         EXT + C + "UNKNOWN (area:5, location:1, Id:255, alert code:7)"},
        {"input missing", report(2, {block(1, 0, 2, 0, 2, {0x80, 0})}),
         EXT + C + "Inp src 2 is Missing"},
        {"bin full extended", report(2, {block(2, 0, 1, 0, 2, {0, 0x17})}),
         EXT + C + "Output BIN # 1 is 100%"},
        {"bin full info", report(3, {block(2, 0, 3, 0, 2, {0, 0x17})}),
         INFO + C + "Output BIN # 3 is full"},
        {"bin info unmatched", report(3, {block(2, 0, 3, 0, 2, {0, 5})}),
         INFO + C + "UNKNOWN (area:2, location:0, Id:3, alert code:0, value: 5 )"},
        {"toner level", report(3, {block(224, 0, 2, 0, 4, {3, 'h', 'i', 'g', 0})}),
         INFO + C + "Toner: hig (Cyan)"},
        {"area 9 id", report(2, {block(9, 1, 3, 4)}), EXT + C + "Paper Size Changed, source id:3 "},
        {"two blocks reversed", report(2, {block(0, 0, 0, 0), block(64, 0, 0, 0)}),
         EXT + C + "Offline" + C + "Ready"},
        {"printer down", {2, 0x10, 0, 0, 1, 0, 0, 0, 0, 0}, "| Printer Down"},
        {"printer changed", {1, 0x08, 0, 0, 1}, "| Printer Changed"},
        {"kind 1", {1, 0, 0, 0, 1}, ""},
    };
    // The case name is streamed into the failure message so a mismatch names its case.
    for (const Case& c : cases)
        EXPECT_EQ(status_text(c.data), c.text) << c.name;
    // A text never runs past its buffer.
    std::vector<Bytes> many(200, block(5, 1, 255, 7));
    StatusReport r;
    Bytes data = report(2, many);
    data[3] = 0;
    data[4] = 200;
    ASSERT_EQ(decode_status_report(data.data(), data.size(), &r), 0);
    // Two hundred unmatched blocks render far more than 64 bytes. The text stops at 63 characters,
    // the last byte holding the NUL.
    char small[64];
    trace_status_text(&r, small, sizeof small);
    EXPECT_EQ(std::string(small).size(), 63u);
    free_status_report(&r);
}

TEST(Trace, StatusReplyLines)
{
    Bytes data{6, 0, 0, 0, 1};
    // Under the status mask the reply is traced as a raw hex dump, the decoded text, and a closing
    // rule line.
    std::string out = traced(TRACE_STATUS, [&] { trace_current_status(data.data(), data.size()); });
    EXPECT_EQ(out,
              "| process_response: CURRENT STATUS received:\n"
              "| Raw SNMP status packet : \n|\n"
              "| 06 00 00 00 01                                  \t.....\n|\n"
              "| SNMP Status:\n|        Offline\n\n|\n"
              "+-----------------------------------------------\n");
    // A kind-3 report with a block count of zero is not rendered; the trace says it is ignored.
    Bytes empty{3, 0, 0, 0, 0};
    out = traced(TRACE_STATUS, [&] { trace_current_status(empty.data(), empty.size()); });
    EXPECT_NE(out.find("| Ooops !! block size of zero - ignoring\n|\n"), std::string::npos);
}

TEST(Trace, PrinterEntryTraceMasksCommunities)
{
    // A printer entry whose read community "public" and write community "secrets" must never
    // appear in the entry trace.
    Bytes entry = {1, 10, 0, 0, 5, '1', 3, 'l', 'p', '1', 0, 1, 'd', 0, 6, 'p', 'u', 'b', 'l', 'i',
                   'c', 0, 0, 12, 0, 4, 0x01, 0x41, 7, 's', 'e', 'c', 'r', 'e', 't', 's', 0, 0, 12,
                   1, 0, 0, 0, 16, 0, 1, 'n', 0, 1, 'r', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::string out = traced(TRACE_ENTRIES, [&] {
        // A stack-built Active entry for command 1/8, with a no-op callback. Its data points at
        // the local buffer, which stays alive for the whole process_response call.
        ActiveEntry e{};
        e.command = 1;
        e.sub_command = 8;
        e.callback = [](void*, intptr_t) {};
        e.user_data = 1;
        DataBlock b{};
        b.data = entry.data();
        b.length = (uint32_t)entry.size();
        e.data = &b;
        process_response(&e);
    });
    EXPECT_EQ(out.find("public"), std::string::npos);
    EXPECT_EQ(out.find("secrets"), std::string::npos);
    // A community is traced as a fixed run of eight asterisks, so its length is not shown either.
    EXPECT_NE(out.find("| community: ********\n"), std::string::npos);
    EXPECT_NE(out.find("| name: lp1\n"), std::string::npos);
    // The feature word prints once as four hex digits and once as names, the same names
    // print_feature_flags gives.
    EXPECT_NE(out.find("| Features: 0141\n| Features:  READ_OPPANEL LOCK_PANEL GET_STATUS\n"),
              std::string::npos);
    EXPECT_NE(out.find("| Serial number : N/A\n"), std::string::npos);
}

}  // namespace

namespace {

TEST(Trace, ControlCharactersMadeVisible)
{
    // Every byte of a C1 control in UTF-8, and any byte of no valid UTF-8
    // sequence; under an 8-bit locale every byte of 0x80 and above.
    for (const char* locale : {"C", "C.UTF-8"}) {
        CharacterSet set(locale);
        ASSERT_TRUE(set.ok()) << locale;
        // Under both locales ESC, DEL, the UTF-8 form of the C1 control NEL (c2 85) and a lone
        // 0xe9 each become \xNN, while printable ASCII like "[2J" stays.
        EXPECT_EQ(std::string(qv_visible("a\x1b[2Jb\x7f\xc2\x85\xe9")),
                  "a\\x1b[2Jb\\x7f\\xc2\\x85\\xe9");
    }
    {
        CharacterSet set("C.UTF-8");
        // Under C.UTF-8 a valid two-byte UTF-8 letter passes unchanged.
        EXPECT_EQ(std::string(qv_visible("caf\xc3\xa9")), "caf\xc3\xa9");
    }
    // Outside that block, under the locale then in force, the same bytes are escaped.
    EXPECT_EQ(std::string(qv_visible("caf\xc3\xa9")), "caf\\xc3\\xa9");
    // A backslash of the text is doubled: a text typed "\x1b" is not the byte.
    EXPECT_EQ(std::string(qv_visible("a\\x1b\x1b")), "a\\\\x1b\\x1b");
    EXPECT_EQ(std::string(qv_visible(nullptr)), "(null)");
    // The name "l", ESC, "1" puts a raw escape byte into the entry trace.
    Bytes entry = {1, 10, 0, 0, 5, '1', 3, 'l', 0x1b, '1', 0,   // address, name
                   0, 0, 0, 0,                                 // desc, community
                   0, 0, 0, 0, 0, 0, 0, 0,                     // codes, community_write
                   0, 12, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // general information
                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0};              // five empty lists
    std::string out = traced(TRACE_ENTRIES, [&] {
        ActiveEntry e{};
        e.command = 1;
        e.sub_command = 8;
        e.callback = [](void*, intptr_t) {};
        e.user_data = 1;
        DataBlock b{};
        b.data = entry.data();
        b.length = (uint32_t)entry.size();
        e.data = &b;
        process_response(&e);
    });
    EXPECT_NE(out.find("| name: l\\x1b1\n"), std::string::npos) << out;
    // The entry trace shows the name escaped and contains no raw ESC byte anywhere.
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

}  // namespace
