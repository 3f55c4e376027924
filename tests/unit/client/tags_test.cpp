// Tag definitions, tag values and the compiled tag file writer.
#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "client_fixture.h"
#include "client/tags.h"

namespace {

// Same length-prefixed form as str in the response tests: s("On") is {2, 'O', 'n', 0}.
Bytes s(const std::string& t)
{
    Bytes b(t.size() + 2, 0);
    b[0] = (unsigned char)t.size();
    std::copy(t.begin(), t.end(), b.begin() + 1);
    return b;
}

// Joins the parts in order into one byte vector.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// One definition record. The leading word 4 reads back as the command and group as the sub
// command, as the printed row shows. After them come index, the name and "<name> desc" as strings,
// type and access bytes, then the type's range block.
Bytes def(uint16_t group, uint16_t index, const std::string& name, uint8_t type, uint8_t access,
          const Bytes& block)
{
    return cat({{0, 4, (unsigned char)(group >> 8), (unsigned char)group,
                 (unsigned char)(index >> 8), (unsigned char)index},
                s(name), s(name + " desc"), {type, access}, block});
}

// A small table: 0 String, 1 Byte, 2 Information, 3 Integer -10..10,
// 4 enum_word (1 Off, 2 On), 5 IP address, 6 Float, 7 Positive Integer,
// 8 mask_byte (1, 2, 3), 9 Long, 10 read community, 11 Index of array.
Bytes table_data()
{
    // {0, 12} is the 16-bit count of definitions. Each range block starts with its byte length n.
    // In the Integer block, 0xFF 0xF6 is -10 and 0 10 is 10. The Long block's eight bytes hold
    // 0xFFFFFF00 = -256 and 0x00000100 = 256. Positive Integer's 0x01F4 is 500. enum_word items
    // carry 16-bit values and mask_byte items 8-bit ones, each before its string.
    return cat({{0, 12},
                def(1, 0, "name", 3, 2, {2, 0, 32, 0}),
                def(1, 1, "level", 4, 2, cat({{2, 0, 0, 0}})),
                def(1, 2, "info", 1, 1, {3, 7, 8, 9, 0}),
                def(1, 3, "offset", 5, 2, {4, 0xFF, 0xF6, 0, 10, 0}),
                def(1, 4, "power", 13, 2, cat({{2, 0, 2, 0}, {0, 1}, s("Off"), {0, 2}, s("On")})),
                def(1, 5, "gateway", 9, 2, {0}),
                def(1, 6, "ratio", 10, 1, {}),
                def(1, 7, "timeout", 6, 2, {4, 0, 0, 0x01, 0xF4, 0}),
                def(1, 8, "flags", 14, 2, cat({{2, 0, 3, 0}, {1}, s("one"), {2}, s("two"), {3}, s("three")})),
                def(1, 9, "big", 7, 2, {8, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0}),
                def(1, 10, "read community", 3, 2, {2, 0, 32, 0}),
                def(1, 11, "element", 17, 2, {})});
}

// Every test starts with the table above loaded into the global QvTagTable and releases it
// afterwards. A test that loads its own table replaces this one.
class TagsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Bytes data = table_data();
        ASSERT_EQ(read_tag_table(data.data(), data.size()), 0);
    }
    void TearDown() override { free_tag_table(); }
};

TEST_F(TagsTest, ReadsTheByteForm)
{
    ASSERT_EQ(QvTagTable.count, 12);
    const TagDef* d = tag_definition(0);
    EXPECT_EQ(std::string(d->name.bytes()), "name");
    EXPECT_EQ(std::string(d->description.bytes()), "name desc");
    EXPECT_EQ(d->range.string.min, 0);
    EXPECT_EQ(d->range.string.max, 32);
    EXPECT_EQ(tag_definition(2)->range.info.area, 7);   // n = 3: first byte, rest skipped
    EXPECT_EQ(tag_definition(3)->range.integer.min, -10);
    const TagListItem* item = tag_definition(4)->enum_word;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->value, 1u);
    EXPECT_EQ(std::string(item->text.bytes()), "Off");
    EXPECT_EQ(std::string(item->next->text.bytes()), "On");
    EXPECT_EQ(item->next->value, 2u);
    // -256 comes from the bytes FF FF FF 00 at the start of the block.
    EXPECT_EQ(tag_definition(9)->range.long_range.min, -256);
    // Indexes run from 0 to 11, so 12 has no definition.
    EXPECT_EQ(tag_definition(12), nullptr);
    EXPECT_EQ(find_tag_by_name("power"), 4);
    EXPECT_EQ(find_tag_by_name("nope"), -1);
}

TEST_F(TagsTest, RefusesDataThatEndsEarlyAndKeepsThePreviousTable)
{
    Bytes data = table_data();
    // Every strict prefix fails with -1 and the count stays 12, so a failed read leaves the table
    // already loaded.
    for (size_t n = 0; n < data.size(); ++n) {
        ASSERT_EQ(read_tag_table(data.data(), n), -1) << n;
        ASSERT_EQ(QvTagTable.count, 12) << n;
    }
    // A zero count is a valid, empty table and does replace the loaded one.
    Bytes empty{0, 0};
    ASSERT_EQ(read_tag_table(empty.data(), empty.size()), 0);
    EXPECT_EQ(QvTagTable.count, 0);
}

TEST_F(TagsTest, FirstOfTwoEqualNamesWins)
{
    // "x" sits at index 3 and again at 7; the lookup returns the first, 3.
    Bytes data = cat({{0, 8}, def(1, 0, "a", 10, 1, {}), def(1, 1, "b", 10, 1, {}),
                      def(1, 2, "c", 10, 1, {}), def(1, 3, "x", 10, 1, {}),
                      def(1, 4, "d", 10, 1, {}), def(1, 5, "e", 10, 1, {}),
                      def(1, 6, "f", 10, 1, {}), def(1, 7, "x", 10, 1, {})});
    ASSERT_EQ(read_tag_table(data.data(), data.size()), 0);
    EXPECT_EQ(find_tag_by_name("x"), 3);
}

TEST_F(TagsTest, PrintTableStopsAtTheFirstRowWithoutName)
{
    // The rows are zero-initialised, so row 1 has no name and printing stops after the copy of
    // "power".
    TagDef rows[3] = {};
    rows[0] = QvTagTable.rows[4];
    testing::internal::CaptureStdout();
    print_tag_table(rows);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "-------------------------------------------------\n"
              "Tag Name\t\t: power\n"
              "Tag Description\t\t: power desc\n"
              "Command\t\t\t: 4\n"
              "Sub Command\t\t: 1\n"
              "Tag index\t\t: 4\n"
              "Access\t\t\t: read-write\n"
              "Tag type \t\t: enum_word.\n"
              "\tENUM\tDescription\n"
              "\t----\t-----------\n"
              "\t1\tOff\n"
              "\t2\tOn\n");
}

TEST_F(TagsTest, EncodesAndDecodesValueStreams)
{
    // A stream is a 16-bit value count, then each value as a 16-bit index and the value in its
    // type's width. 300 is {1, 0x2C}, the Byte 200 is one byte, the IP and the Long are four bytes
    // each, and Information carries two zero bytes.
    struct Case {
        const char* name;
        TagValue value;
        Bytes stream;
    } cases[] = {
        {"positive integer 300", {7, {}, nullptr}, {0, 1, 0, 7, 1, 0x2C}},
        {"information", {2, {}, nullptr}, {0, 1, 0, 2, 0, 0}},
        {"ip", {5, {}, nullptr}, {0, 1, 0, 5, 10, 0, 0, 1}},
        {"byte", {1, {}, nullptr}, {0, 1, 0, 1, 200}},
        {"long", {9, {}, nullptr}, {0, 1, 0, 9, 0xFF, 0xFF, 0xFF, 0xFE}},
    };
    // The union members are set after the aggregate, whose braces only zero the value.
    cases[0].value.value.word = 300;
    uint8_t ip[4] = {10, 0, 0, 1};
    std::memcpy(cases[2].value.value.ip, ip, 4);
    cases[3].value.value.byte = 200;
    cases[4].value.value.dword = 0xFFFFFFFE;
    for (Case& c : cases) {
        unsigned char out[64];
        size_t length = 0;
        ASSERT_EQ(put_tag_vars(&c.value, out, sizeof out, &length), 0) << c.name;
        EXPECT_EQ(Bytes(out, out + length), c.stream) << c.name;
        TagValue* back = nullptr;
        ASSERT_EQ(get_tag_vars(&back, c.stream.data(), c.stream.size()), 0) << c.name;
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->index, c.value.index);
        EXPECT_EQ(back->next, nullptr);
        free_tag_values(back);
    }
    // A string entry; two values keep their order; Float is left out.
    TagValue second{1, {}, nullptr};
    second.value.byte = 4;
    TagValue flt{6, {}, &second};
    TagValue first{0, {}, &flt};
    first.value.text = (char*)"abc";
    // The string is a length byte, the characters and a zero. Index 6 (Float) adds nothing, so the
    // count is 2: {0, 0, 3, 'a', 'b', 'c', 0} is followed by {0, 1, 4}.
    unsigned char out[64];
    size_t length;
    ASSERT_EQ(put_tag_vars(&first, out, sizeof out, &length), 0);
    EXPECT_EQ(Bytes(out, out + length), (Bytes{0, 2, 0, 0, 3, 'a', 'b', 'c', 0, 0, 1, 4}));
    TagValue* back = nullptr;
    ASSERT_EQ(get_tag_vars(&back, out, length), 0);
    EXPECT_EQ(std::string(back->value.text.bytes()), "abc");
    EXPECT_EQ(back->next->value.byte, 4);
    free_tag_values(back);
    // Too small a destination, unknown tags, cut streams.
    EXPECT_EQ(put_tag_vars(&first, out, 8, &length), -1);
    TagValue unknown{40, {}, nullptr};
    EXPECT_EQ(put_tag_vars(&unknown, out, sizeof out, &length), -1);
    Bytes empty{0, 0};
    // A zero count decodes to a null list with success.
    ASSERT_EQ(get_tag_vars(&back, empty.data(), 2), 0);
    EXPECT_EQ(back, nullptr);
    Bytes stream{0, 2, 0, 0, 3, 'a', 'b', 'c', 0, 0, 1, 4};
    for (size_t n = 0; n < stream.size(); ++n)
        EXPECT_EQ(get_tag_vars(&back, stream.data(), n), -1) << n;
    // Index 99 has no definition, so decoding fails.
    Bytes bad_index{0, 1, 0, 99, 1};
    EXPECT_EQ(get_tag_vars(&back, bad_index.data(), bad_index.size()), -1);
}

TEST_F(TagsTest, EncoderAndDecoderTraceGoToTheTraceFile)
{
    TagValue value{7, {}, nullptr};
    value.value.word = 300;
    unsigned char out[64];
    size_t length = 0;
    // Stderr is captured to show that under trace bit 0x80 the encoder and decoder write to the
    // trace only.
    testing::internal::CaptureStderr();
    std::string text = traced(0x80, [&] {
        ASSERT_EQ(put_tag_vars(&value, out, sizeof out, &length), 0);
        TagValue* back = nullptr;
        ASSERT_EQ(get_tag_vars(&back, out, length), 0);
        free_tag_values(back);
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (const char* line : {"----------------- Start of put_tag_vars() ---------------------\n",
                             "Adding tag type: Positive Integer.\n",
                             " Number of Tag entris = '1'.\n",
                             "----------------- End of put_tag_vars() ---------------------\n",
                             "Getting tag type: Positive Integer.\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_LT(text.find("Start of put_tag_vars"), text.find("Adding tag type"));
}

TEST_F(TagsTest, ParsesValueTexts)
{
    // offset is Integer -10..10, level is Byte, timeout is Positive Integer with minimum 0, and
    // power matches item texts case by case. The mask_byte flags text "1" fails with no message.
    struct Case {
        const char* tag;
        const char* text;
        int result;
        const char* err;
    } cases[] = {
        {"offset", "-5", 0, ""},
        {"offset", "11", -1, "Integer value is out of range\n"},
        {"level", "300", -1, "Byte value is out of range\n"},
        {"level", "20", 0, ""},
        {"power", "On", 0, ""},
        {"power", "on", -1, ""},
        {"timeout", "-1", -1, "Positive Integer value is out of range\n"},
        {"flags", "1", -1, ""},
        {"missing", "1", -1, "missing: Tag not found\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse_tag_value(QvTagTable.rows, c.tag, c.text), c.result) << c.tag << " " << c.text;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.tag << " " << c.text;
    }
    testing::internal::CaptureStdout();
    // 33 characters exceed the String maximum of 32. The failure prints the type name on stdout.
    EXPECT_EQ(parse_tag_value(QvTagTable.rows, "name", std::string(33, 'x').c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "String.\n");
}

TEST_F(TagsTest, MakesValuesWithRangeTests)
{
    int16_t minus5 = -5, eleven = 11;
    // A value in range keeps the tag's index. An out-of-range value or an unknown index gives
    // index 0 with a message in text; those are released here with free directly.
    TagValue* v = mak_tag_entry(3, &minus5);
    EXPECT_EQ(v->index, 3);
    EXPECT_EQ((int16_t)v->value.word, -5);
    free_tag_values(v);
    v = mak_tag_entry(3, &eleven);
    EXPECT_EQ(v->index, 0);
    EXPECT_EQ(std::string(v->value.text.bytes()),
              "\nTAG OUT OF RANGE   : [offset].\nThe valid range is : (-10,10)\nTag type           : INTEGER.");
    std::free(v->value.text.bytes());
    std::free(v);
    v = mak_tag_entry(77, &eleven);
    EXPECT_EQ(v->index, 0);
    EXPECT_EQ(std::string(v->value.text.bytes()),
              "\nINCORRECT TAG INDEX : 77\nThis tag index does not exist.");
    std::free(v->value.text.bytes());
    std::free(v);
    const char* longer = "0123456789012345678901234567890123456789";
    // 40 characters are cut to the String maximum of 32.
    v = mak_tag_entry(0, &longer);
    EXPECT_EQ(std::string(v->value.text.bytes()).size(), 32u);
    free_tag_values(v);
    // 0 means in range: -1 is below the positive minimum 0 but inside -5..10.
    EXPECT_EQ(tag_in_range(-1, 0, 10, TAG_POSITIVE_LONG), -1);
    EXPECT_EQ(tag_in_range(-1, -5, 10, TAG_LONG), 0);
}

TEST_F(TagsTest, PrintsValues)
{
    // For 0x05, items one (value 1) and three (value 3) share a set bit with it, while two (value
    // 2) does not.
    TagValue mask{8, {}, nullptr};
    mask.value.byte = 0x05;
    TagValue secret{10, {}, &mask};
    // Row 10, "read community", prints masked as eight asterisks although "private" has seven
    // characters.
    secret.value.text = (char*)"private";
    testing::internal::CaptureStdout();
    print_tag_values(&secret);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "----------------------------------------------\n"
              "String.\n\tName: read community\n\tDesc: read community desc\n\tdata: ********\n"
              "----------------------------------------------\n"
              "mask_byte.\n\tName: flags\n\tDesc: flags desc\n\tdata: (05)\n\n\t\tone |three |\n");
}

TEST_F(TagsTest, CompiledTagFile)
{
    char dir[] = "/tmp/tagfileXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/tags.bin";
    unsigned char buffer[4096];
    // write_compiled_tags builds the file in this buffer; its length bounds what can be written.
    set_tag_buffer(buffer);
    set_tag_buffer_length(sizeof buffer);
    auto read_file = [&] {
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };

    TagDef rows[3] = {};
    testing::internal::CaptureStderr();
    // Zero rows write an empty file and report 0 bytes.
    ASSERT_EQ(write_compiled_tags(rows, 0, path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Writing compiled tags to output file ....Passed.\nWrote '0' bytes to '" + path + "'.\n");
    EXPECT_TRUE(read_file().empty());

    // This row writes 16 bytes: count {0, 1}, command {0, 4}, sub command {0, 1}, index {0, 0},
    // "a" and "b" as strings, then type 10 and access 1. Float has no range block.
    rows[0].command = 4;
    rows[0].sub_command = 1;
    rows[0].name = (char*)"a";
    rows[0].description = (char*)"b";
    rows[0].type = TAG_FLOAT;
    rows[0].access = 1;
    testing::internal::CaptureStderr();
    ASSERT_EQ(write_compiled_tags(rows, 1, path.c_str()), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(), (Bytes{0, 1, 0, 4, 0, 1, 0, 0, 1, 'a', 0, 1, 'b', 0, 10, 1}));

    // An older, longer file keeps its tail.
    {
        // The file is not truncated: after writing, a 100-byte file keeps its bytes from offset 16
        // on, behind the 16 new bytes.
        int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
        Bytes hundred(100, 0xEE);
        ASSERT_EQ(write(fd, hundred.data(), 100), 100);
        close(fd);
    }
    testing::internal::CaptureStderr();
    ASSERT_EQ(write_compiled_tags(rows, 1, path.c_str()), 0);
    testing::internal::GetCapturedStderr();
    Bytes file = read_file();
    ASSERT_EQ(file.size(), 100u);
    EXPECT_EQ(file[15], 1);
    EXPECT_EQ(file[16], 0xEE);

    // The loaded table written and read back gives the same definitions.
    Bytes data = table_data();
    ASSERT_EQ(read_tag_table(data.data(), data.size()), 0);
    set_tag_buffer(buffer);
    set_tag_buffer_length(sizeof buffer);
    unlink(path.c_str());
    testing::internal::CaptureStderr();
    ASSERT_EQ(write_compiled_tags(QvTagTable.rows, QvTagTable.count, path.c_str()), 0);
    testing::internal::GetCapturedStderr();
    Bytes written = read_file();
    // Items of the Byte type come from its enum_byte list; the information
    // block of n = 3 is written back with n = 1.
    Bytes expected = table_data();
    Bytes info_def = def(1, 2, "info", 1, 1, {3, 7, 8, 9, 0});
    Bytes info_written = def(1, 2, "info", 1, 1, {1, 7, 0});
    auto at = std::search(expected.begin(), expected.end(), info_def.begin(), info_def.end());
    ASSERT_NE(at, expected.end());
    expected.erase(at, at + (long)info_def.size());
    expected.insert(at, info_written.begin(), info_written.end());
    EXPECT_EQ(written, expected);
    // Too small a buffer is a failure, not an overrun.
    set_tag_buffer(buffer);
    // Ten bytes cannot hold the twelve-definition table, so the write returns -1.
    set_tag_buffer_length(10);
    testing::internal::CaptureStderr();
    EXPECT_EQ(write_compiled_tags(QvTagTable.rows, QvTagTable.count, path.c_str()), -1);
    testing::internal::GetCapturedStderr();
    unlink(path.c_str());
    rmdir(dir);
}

// The compiled tag file's trace names a definition in its visible form: a
// server's tag name never writes its escape sequence or line feed there.
TEST_F(TagsTest, CompiledTagFileTraceShowsTheNamesVisibly)
{
    const std::string hostile = "n\x1b[2J\nforged";
    Bytes data = cat({{0, 2}, def(1, 0, hostile, 3, 2, {2, 0, 32, 0}),
                      def(1, 1, hostile, 5, 2, {4, 0xFF, 0xF6, 0, 10, 0})});
    ASSERT_EQ(read_tag_table(data.data(), data.size()), 0);
    char dir[] = "/tmp/tagtraceXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/tags.bin";
    unsigned char buffer[1024];
    set_tag_buffer(buffer);
    set_tag_buffer_length(sizeof buffer);
    std::string text = traced(0x80, [&] {
        EXPECT_EQ(write_compiled_tags(QvTagTable.rows, QvTagTable.count, path.c_str()), 0);
    });
    // Cleared so that no later call writes into this test's stack buffer after the test returns.
    set_tag_buffer_length(0);
    set_tag_buffer(nullptr);
    unlink(path.c_str());
    rmdir(dir);
    const std::string shown = "Printing type_string for n\\x1b[2J\\x0aforged ";
    for (const char* rest : {"(string type) : (0,32)\n", "(integer type) : (-10,10)\n"})
        EXPECT_NE(text.find(shown + rest), std::string::npos) << rest << " in:\n" << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
}

TEST_F(TagsTest, EnumWordBlock)
{
    TagListItem off{2, (char*)"Off", nullptr};
    TagListItem on{1, (char*)"On", &off};
    TagDef row{};
    row.name = (char*)"p";
    row.description = (char*)"";
    row.type = TAG_ENUM_WORD;
    row.enum_word = &on;
    row.range.item_count = 2;
    unsigned char buffer[256];
    set_tag_buffer(buffer);
    set_tag_buffer_length(sizeof buffer);
    // write_tag_entry returns the end offset. The fixed part is 13 bytes: command, sub command and
    // index at 2 each, "p" as 3, "" as 2, then type and access.
    long end = write_tag_entry(&row, 0);
    Bytes block(buffer + 13, buffer + end);
    // The header {2, 0, 2, 0} as in the loaded table, then the items in list order, On (1) before
    // Off (2), each as a 16-bit value and a string.
    EXPECT_EQ(block, (Bytes{2, 0, 2, 0, 0, 1, 2, 'O', 'n', 0, 0, 2, 3, 'O', 'f', 'f', 0}));
    TagDef info{};
    info.name = (char*)"i";
    info.description = (char*)"";
    info.type = TAG_INFORMATION;
    info.range.info.area = 3;
    end = write_tag_entry(&info, 0);
    // An Information block is written as n = 1, the area 3, then a 0.
    EXPECT_EQ(Bytes(buffer + end - 3, buffer + end), (Bytes{1, 3, 0}));
}

TEST_F(TagsTest, ReleasingTheItemListsKeepsTheDefinitions)
{
    // Drops the item lists but keeps names, descriptions and name lookup.
    free_tag_lists();
    for (unsigned i = 0; i < QvTagTable.count; ++i)
        EXPECT_EQ(tag_item_list(tag_definition(i)), nullptr) << i;
    EXPECT_EQ(std::string(tag_definition(4)->name.bytes()), "power");
    EXPECT_EQ(std::string(tag_definition(8)->description.bytes()), "flags desc");
    EXPECT_EQ(find_tag_by_name("flags"), 8);
    free_tag_lists();  // a second release finds nothing to free
}

TEST(TagRows, RangesAndNameLists)
{
    // set_tag_commands and set_tag_groups over rows [from, to) of four rows.
    struct Range {
        int from, to;
        int end;              // what both return
        uint16_t after[4];    // the rows' command (and group) afterwards
    };
    // When from < to the rows [from, to) get 9 and both calls return to. Otherwise nothing changes
    // and from is returned, as 3..1 returning 3 shows.
    const Range ranges[] = {
        {0, 4, 4, {9, 9, 9, 9}},
        {1, 3, 3, {0, 9, 9, 0}},
        {2, 2, 2, {0, 0, 0, 0}},
        {3, 1, 3, {0, 0, 0, 0}},
    };
    for (const Range& r : ranges) {
        TagDef rows[4] = {};
        EXPECT_EQ(set_tag_commands(rows, r.from, r.to, 9), r.end) << r.from << ".." << r.to;
        EXPECT_EQ(set_tag_groups(rows, r.from, r.to, 9), r.end) << r.from << ".." << r.to;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rows[i].command, r.after[i]) << r.from << ".." << r.to << " row " << i;
            EXPECT_EQ(rows[i].sub_command, r.after[i]) << r.from << ".." << r.to << " row " << i;
        }
    }

    const char* const names[] = {"printer", "adapter", "", nullptr};
    struct Lookup {
        const char* name;
        const char* const* list;
        int in_list, index;
    };
    // name_in_list gives -1 on a match and 0 otherwise, while name_list_index gives the position
    // or -1. Matching is exact and case-sensitive, and a null name or a null list never matches.
    const Lookup lookups[] = {
        {"printer", names, -1, 0},
        {"adapter", names, -1, 1},
        {"", names, -1, 2},
        {"Printer", names, 0, -1},
        {"print", names, 0, -1},
        {nullptr, names, 0, -1},
        {"printer", nullptr, 0, -1},
    };
    for (const Lookup& l : lookups) {
        std::string what = l.name ? l.name : "(null)";
        EXPECT_EQ(name_in_list(l.name, l.list), l.in_list) << what;
        EXPECT_EQ(name_list_index(l.name, l.list), l.index) << what;
    }
}

}  // namespace
