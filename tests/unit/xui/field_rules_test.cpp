// The rules of the node pages' text fields, without a display: characters
// and lengths of an insertion, visible columns, the check on leaving a field
// with the field validators, page geometry and text-row lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/validators.h"
#include "model/nodes.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/program_mode.h"
#include "xui/pages/field_rules.h"

namespace {

// Owns one string node for the scope of a test or a loop pass and frees it with free_string_node
// on leaving, so each case gets a fresh node.
struct StringItem {
    explicit StringItem(StringNode* n) : node(n) {}
    ~StringItem() { free_string_node(node); }
    StringNode* node;
};

// Owns one number node the same way, freeing it with free_number_node.
struct NumberItem {
    explicit NumberItem(NumberNode* n) : node(n) {}
    ~NumberItem() { free_number_node(node); }
    NumberNode* node;
};

// Builds a string node whose labels are fixed; only the valid type, include and exclude sets,
// maximum length, validation call and starting value vary between tests.
StringNode* text_item(int valid_type, const char* include, const char* exclude, int max_length,
                      const char* validation = nullptr, const char* value = nullptr)
{
    return create_string_node("T", "Field", "tag", "h", "", value, valid_type, include, exclude,
                              max_length, validation, nullptr);
}

class FieldRulesTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test: the message table and the validators must be ready
    // before any check_field_text call.
    static void SetUpTestSuite()
    {
        NLSFillTable();
        initValidators();
    }
    void SetUp() override
    {
        // Each test sends messages to standard error, where CaptureStderr picks them up for
        // comparison.
        SetDisplayMode(DISPLAY_STDERR);
        SetSavedDisplayMode(DISPLAY_STDERR);
    }
};

TEST_F(FieldRulesTest, InsertionsKeepTheAllowedCharactersUpToTheLimit)
{
    StringItem name(text_item(1, "abc_-", "", 8));
    NumberItem copies(create_number_node("T", "Copies", "n", "h", "", 1, 0, 1, 999, nullptr,
                                         nullptr, 0));
    NumberItem scale(create_number_node("T", "Scale", "s", "h", "", 100, 2, 0, 9999, nullptr,
                                        nullptr, 0));
    struct Case {
        const char* what;
        FieldRules rules;
        int length;
        int replaced;
        const char* block;
        bool programmatic;
        bool accept;
        const char* text;
        const char* refused;
        bool cut;
    };
    // The limit comes from the node: the copies range 1 to 999 gives three characters, and 9999
    // with two places gives five.
    FieldRules number = number_field_rules(copies.node);
    FieldRules decimal = number_field_rules(scale.node);
    FieldRules text = string_field_rules(name.node);
    // Each case traces the room left as limit minus length plus replaced. For example, text of
    // limit 8 at length 5 leaves 3, so "abcab" becomes "abc" with cut set. At length 8, replacing
    // 2 leaves room for "ab". A full field with nothing replaced refuses with no refused
    // characters to report. A programmatic insertion is never cut.
    const Case cases[] = {
        {"pasted 12a4 into a number", number, 0, 0, "12a4", false, true, "124", "a", false},
        {"a letter alone", number, 1, 0, "x", false, false, "", "x", false},
        {"decimal character where places exist", decimal, 1, 0, "1.5", false, true, "1.5", "",
         false},
        {"decimal character without places", number, 0, 0, "1.5", false, true, "15", ".", false},
        {"include set and digits", text, 0, 0, "ab1-", false, true, "ab1-", "", false},
        {"characters outside the sets", text, 0, 0, "a:b d/", false, true, "ab", ": d/", false},
        {"full field refuses silently", text, 8, 0, "a", false, false, "", "", false},
        {"full field takes a replacement", text, 8, 2, "ab", false, true, "ab", "", false},
        {"paste cut to the room left", text, 5, 0, "abcab", false, true, "abc", "", true},
        {"the program's own change is not cut", text, 8, 0, "abcabc", true, true, "abcabc", "",
         false},
        {"number field of three digits", number, 2, 0, "99", false, true, "9", "", true},
    };
    for (const Case& c : cases) {
        InsertionResult r = filter_insertion(c.rules, c.length, c.replaced, c.block,
                                             c.programmatic);
        EXPECT_EQ(r.accept, c.accept) << c.what;
        EXPECT_EQ(r.text, c.text) << c.what;
        EXPECT_EQ(r.refused, c.refused) << c.what;
        EXPECT_EQ(r.cut, c.cut) << c.what;
    }
    EXPECT_EQ(number.limit, 3);
    EXPECT_EQ(decimal.limit, 5);  // 9999 with two places: "99.99"
}

TEST_F(FieldRulesTest, RefusedCharactersOfOneInsertionAreBounded)
{
    // Rules set by hand rather than from a node: with these flags the x's are refused and the 7 is
    // kept, even after 20000 refused characters.
    FieldRules digits;
    digits.flags = 1;
    digits.limit = 100000;
    InsertionResult r = filter_insertion(digits, 0, 0, std::string(20000, 'x') + "7", false);
    EXPECT_EQ(r.text, "7");
    // Refused characters are kept only up to kMaxRefused; the accepted text still takes every
    // allowed character.
    EXPECT_EQ(r.refused.size(), kMaxRefused);
}

TEST_F(FieldRulesTest, ColumnsComeFromTheAskedCountOrTheLimit)
{
    struct Case {
        int asked, limit, columns;
        bool scrolled;
    } const cases[] = {
        {0, 12, 12, false}, {0, 25, 25, false}, {0, 26, 25, true},
        {0, 80, 25, true},  {0, 255, 25, true}, {0, 0, 0, false},
        {10, 80, 10, false}, {32, 8, 25, true},
    };
    for (const Case& c : cases) {
        FieldColumns got = field_columns(c.asked, c.limit);
        EXPECT_EQ(got.columns, c.columns) << c.asked << " " << c.limit;
        EXPECT_EQ(got.scrolled, c.scrolled) << c.asked << " " << c.limit;
    }
}

TEST_F(FieldRulesTest, LongFieldsKeepTheirRealMaximum)
{
    // A field of 80 characters takes 80, in 25 visible columns; nothing of
    // what is typed is lost to a shorter limit.
    StringItem long_field(text_item(2, "", "", 80));
    FieldRules rules = string_field_rules(long_field.node);
    EXPECT_EQ(rules.limit, 80);
    EXPECT_EQ(long_field.node->max_length, 80);
    // Eighty characters into an empty field fill the limit exactly, so nothing is cut.
    InsertionResult r = filter_insertion(rules, 0, 0, std::string(80, 'a'), false);
    EXPECT_EQ(r.text.size(), 80u);
    EXPECT_FALSE(r.cut);
}

TEST_F(FieldRulesTest, LeavingAFieldStoresTheTextAndRunsItsValidator)
{
    // The validators run in this mode for these cases; the last line of the test puts MODE_CORVANE
    // back, so later tests see that mode.
    setValidatorOperation(MODE_MKVNTQUE);
    struct Case {
        const char* what;
        const char* validation;
        const char* text;
        bool valid;
        const char* message;
    } const cases[] = {
        {"address", "valid_ip()", "10.0.0.1", true, ""},
        {"bad address", "valid_ip()", "10.0.0.300", false, "ERROR: Invalid IP address: 10.0.0.300\n"},
        {"empty address", "valid_ip()", "", false, ""},
        {"hardware address", "valid_hardware_addr()", "00a0c9123456", true, ""},
        {"short hardware address", "valid_hardware_addr()", "00a0c912345", false,
         "ERROR: Invalid hardware address: 00a0c912345\n"},
        {"empty required field", "valid_not_null()", "", false,
         "ERROR: You must specify something in this field.\n"},
        {"relative log path", "valid_reg_path()", "log", false,
         "ERROR: The file log is not a fully specified path.\n"},
        {"no validator", nullptr, "anything", true, ""},
        {"unknown validator", "nosuch()", "anything", true, ""},
    };
    for (const Case& c : cases) {
        StringItem field(text_item(15, "", "", 64, c.validation));
        // Only the check's own output is captured, so each message is compared alone.
        testing::internal::CaptureStderr();
        FieldCheck check = check_field_text(STRING, field.node, c.text);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(check.stored) << c.what;
        EXPECT_STREQ(field.node->current, c.text) << c.what;
        EXPECT_EQ(check.valid, c.valid) << c.what;
        EXPECT_EQ(said, c.message) << c.what;
    }
    setValidatorOperation(MODE_CORVANE);
}

TEST_F(FieldRulesTest, ANumberOutOfRangeTakesTheNearerBound)
{
    struct Case {
        const char* text;
        bool stored;
        const char* value;
        const char* message;
    } const cases[] = {
        {"124", true, "124", ""},
        {"999", true, "999", ""},
        {"0", false, "1",
         "The number is too small.\nUsing the smallest possible value instead: 1\n"},
        {"", false, "1",
         "The number is too small.\nUsing the smallest possible value instead: 1\n"},
    };
    for (const Case& c : cases) {
        NumberItem copies(create_number_node("T", "Copies", "n", "h", "", 5, 0, 1, 999, nullptr,
                                             nullptr, 0));
        testing::internal::CaptureStderr();
        FieldCheck check = check_field_text(NUMBER, copies.node, c.text);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(check.stored, c.stored) << c.text;
        EXPECT_TRUE(check.valid) << c.text;
        EXPECT_STREQ(copies.node->value_text, c.value) << c.text;
        EXPECT_EQ(said, c.message) << c.text;
    }
    // A separate node with a maximum of 500 shows the upper side: 999 becomes 500.
    NumberItem small(create_number_node("T", "Lines", "n", "h", "", 5, 0, 1, 500, nullptr,
                                        nullptr, 0));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(check_field_text(NUMBER, small.node, "999").stored);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The number is too large.\nUsing largest possible value instead: 500\n");
    EXPECT_STREQ(small.node->value_text, "500");
}

TEST_F(FieldRulesTest, PageGeometryAndTextRowLines)
{
    EXPECT_EQ(number_prompt("Copies", 1, 999), "Copies (1 - 999)");
    // A null label leaves only the space and the range.
    EXPECT_EQ(number_prompt(nullptr, -5, 5), " (-5 - 5)");
    // Traced: the width is (10 + 30 + 8) × 7 = 336. The split is ((336 − 91) × 100) / 336 = 72,
    // truncated. All-zero input gives a split of 0.
    PageGeometry page = page_geometry(20, 30, 10, 7);
    EXPECT_EQ(page.width, (10 + 30 + 8) * 7);
    EXPECT_EQ(page.split, ((page.width - 13 * 7) * 100) / page.width);
    EXPECT_EQ(page_geometry(0, 0, 0, 0).split, 0);

    // The label room is 336 × 72 / 700 = 34, plus 8, giving 42. "Queue name" is padded with 32
    // spaces before "q1".
    int room = (page.width * page.split) / (7 * 100) + 8;
    std::string row = text_row_line("Queue name", "q1", page, 10, 7);
    EXPECT_EQ(row, "Queue name" + std::string(size_t(room) - 10, ' ') + "q1");
    // Without extra text the label is centred over the value column.
    EXPECT_EQ(text_row_line("Info", nullptr, page, 20, 7), std::string(8, ' ') + "Info");
    // A label longer than the room is cut; a line of any length is whole.
    std::string label(300, 'l');
    // The 300-character label is cut to the 42 of the room, and the 2000-character extra text
    // follows whole.
    std::string extra(2000, 'e');
    row = text_row_line(label.c_str(), extra.c_str(), page, 10, 7);
    EXPECT_EQ(row, std::string(size_t(room), 'l') + extra);
}

}  // namespace
