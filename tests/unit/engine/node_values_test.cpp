// Node values: get and set by tag with the field checks, number texts and
// their formatting, entered values, commit and revert, tags and column widths.
#include <climits>
#include <cstring>
#include <string>

#include "engine/navigation.h"
#include "engine/validators.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "runtime/nls.h"
#include "tests/unit/engine/engine_support.h"

namespace {

// One field of each value kind. text requires a non-empty value, while free_text names a validator
// that is not in the table. amount has two decimal places and a range of 0 to 99999 in hundredths
// (0.00 to 999.99). count is a whole number from 1 to 10.
const char* kPage = R"SRC(
list choice
  label "Choice"
  item
    label "One"
    value "1"
  end
  item
    label "Two"
    value "2"
  end
end
string name
  title "Name"
  max_length 8
  valid_type 1
  exclude "0"
end
string text
  title "Text"
  max_length 20
  valid_type 15
  validation "valid_not_null()"
end
string free_text
  title "Free"
  max_length 20
  valid_type 15
  validation "no_such_check()"
end
number amount
  title "Amount"
  decimal_places 2
  minimum 0
  maximum 99999
end
number count
  title "Count"
  minimum 1
  maximum 10
  default 1
end
menu page
  label "Page"
  items choice name text free_text amount count
end
)SRC";

class NodeValues : public EngineTest {
protected:
    void SetUp() override
    {
        SetUpEngine(kPage);
        // Tests change a copy of the page, never the tree itself. TearDown frees that copy before
        // the engine state.
        page = findChildCopy(topMenu(), "page");
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        free_node_ptr(page, 0);
        EngineTest::TearDown();
    }
    // Items in source order: 0 choice, 1 name, 2 text, 3 free_text, 4 amount, 5 count.
    NodePtr* item(int i) { return &static_cast<MenuNode*>(page->data)->items[i]; }
    NumberNode* amount() { return static_cast<NumberNode*>(item(4)->data); }
    NumberNode* count() { return static_cast<NumberNode*>(item(5)->data); }

    NodePtr* page = nullptr;
};

TEST(NumberText, FormatsWithExactDecimalDigits)
{
    NLSFillTable();
    struct Case {
        int value;
        int places;
        const char* text;
    } cases[] = {
        {105, 2, "1.05"}, {1234, 2, "12.34"}, {5, 0, "5"},        {0, 2, "0.00"},
        {7, 3, "0.007"},  {-105, 2, "-1.05"}, {-3, 0, "-3"},      {100, 1, "10.0"},
        {INT_MAX, 0, "2147483647"},
    };
    for (const Case& c : cases) {
        char* text = formatNumberValue(c.value, c.places);
        EXPECT_STREQ(text, c.text) << c.value << " " << c.places;
        // The caller owns the returned text.
        free(text);
    }
}

TEST(NumberText, ReadsScaledValuesAndRefusesGarbage)
{
    NLSFillTable();
    struct Case {
        const char* text;
        int places;
        bool ok;
        int value;
    } cases[] = {
        {"12.34", 2, true, 1234}, {"12.3", 2, true, 1230}, {"12", 2, true, 1200},
        {"12.", 2, true, 1200},   {".5", 1, true, 5},      {"  7", 0, true, 7},
        {"-4", 0, true, -4},      {"+4", 0, true, 4},      {"12abc", 0, false, 0},
        {"12.345", 2, false, 0},  {"1.2", 0, false, 0},    {"", 0, true, 0},
        {"-", 0, false, 0},       {".", 2, false, 0},      {"  ", 0, true, 0},
        {"1.2.3", 2, false, 0},   {"99999999999", 0, false, 0},
        {"2147483647", 0, true, INT_MAX},
    };
    for (const Case& c : cases) {
        int value = 0;
        EXPECT_EQ(parseNumberText(c.text, c.places, &value, nullptr), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST_F(NodeValues, SetRunsTheChecksOfEachKind)
{
    struct Case {
        const char* tag;
        const char* text;
        const char* stored;  // null: refused
        std::string message;
    } cases[] = {
        {"choice", "2", "2", ""},
        {"choice", "3", nullptr, formatted(msg::GENNotValidChoice, "3", "choice")},
        {"name", "123456789", nullptr, formatted(msg::GENStringTooLong, "123456789", "name")},
        {"name", "10", nullptr, formatted(msg::GENBadChar, '0', "10", "name")},
        {"name", "1a", nullptr, formatted(msg::GENBadChar, 'a', "1a", "name")},
        {"name", "12345678", "12345678", ""},
        {"text", "", nullptr, formatted(msg::VNTEntryNULL)},
        {"free_text", "any text", "any text", ""},
        {"amount", "12.34", "12.34", ""},
        {"amount", "1x", nullptr, formatted(msg::GENBadNumber, 'x', "1x", "amount")},
        {"amount", "12.345", nullptr, formatted(msg::GENBadNumber, '5', "12.345", "amount")},
        {"amount", "1000", nullptr,
         formatted(msg::GENNumberOutOfRange, "1000", "0.00", "999.99", "amount")},
        {"count", "1.5", nullptr, formatted(msg::GENBadNumber, '.', "1.5", "count")},
        {"count", "11", nullptr, formatted(msg::GENNumberOutOfRange, "11", "1", "10", "count")},
        {"count", "7", "7", ""},
        {"absent", "7", nullptr, ""},
    };
    for (const Case& c : cases) {
        clearRecords();
        char* result = setNodeValue(page, c.tag, c.text);
        if (c.stored == nullptr) {
            EXPECT_EQ(result, nullptr) << c.tag << "=" << c.text;
        } else {
            ASSERT_NE(result, nullptr) << c.tag << "=" << c.text;
            EXPECT_STREQ(result, c.stored);
            EXPECT_STREQ(getNodeValue(page, c.tag), c.stored);
        }
        if (c.message.empty()) {
            EXPECT_TRUE(shownMessages().empty()) << c.tag << "=" << c.text;
        } else {
            ASSERT_EQ(shownMessages().size(), 1u) << c.tag << "=" << c.text;
            EXPECT_EQ(shownMessages()[0].text, c.message);
            EXPECT_EQ(shownMessages()[0].kind, MESSAGE_INFO);
        }
    }
    // The accepted "12.34" is 1234 in both current and previous, so a successful set also commits.
    EXPECT_EQ(amount()->current, 1234);
    EXPECT_EQ(amount()->previous, 1234);
    EXPECT_EQ(count()->current, 7);
}

TEST_F(NodeValues, ARefusedChoiceKeepsTheSelection)
{
    // A refused choice leaves the earlier selection, and the message carries tag "NVC".
    ASSERT_NE(setNodeValue(page, "choice", "2"), nullptr);
    EXPECT_EQ(setNodeValue(page, "choice", "3"), nullptr);
    EXPECT_STREQ(getNodeValue(page, "choice"), "2");
    EXPECT_EQ(shownMessages().back().tag, "NVC");
}

TEST_F(NodeValues, AValidatorRefusalKeepsTheTextButGivesNull)
{
    // Gives text the IP validator. A refusal then returns null but keeps the entered text in
    // current.
    auto* field = static_cast<StringNode*>(item(2)->data);
    free(field->validation);
    field->validation = strdup("valid_ip()");
    clearRecords();
    EXPECT_EQ(setNodeValue(page, "text", "not-an-ip"), nullptr);
    EXPECT_STREQ(field->current, "not-an-ip");
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].text, formatted(msg::GENInvalidIPAddr, "not-an-ip"));
    EXPECT_NE(setNodeValue(page, "text", "10.1.2.3"), nullptr);
}

TEST_F(NodeValues, EnteredNumbersAreCorrectedToTheRange)
{
    // Out-of-range numbers are clamped to the nearest bound with a message. The "5x" case keeps 5
    // only because the case before it stored 5.
    struct Case {
        const char* text;
        bool ok;
        int value;
        const char* shown;
        std::string message;
    } cases[] = {
        {"0", false, 1, "1", formatted(msg::DIGTooSmall, "1")},
        {"11", false, 10, "10", formatted(msg::DIGTooLarge, "10")},
        {"5", true, 5, "5", ""},
        {"5x", false, 5, "5", formatted(msg::GENBadNumber, 'x', "5x", "count")},
    };
    for (const Case& c : cases) {
        clearRecords();
        EXPECT_EQ(checkEnteredValue(item(5), NUMBER, c.text), c.ok) << c.text;
        EXPECT_EQ(count()->current, c.value) << c.text;
        EXPECT_STREQ(count()->value_text, c.shown) << c.text;
        if (c.message.empty()) {
            EXPECT_TRUE(shownMessages().empty());
        } else {
            ASSERT_EQ(shownMessages().size(), 1u) << c.text;
            EXPECT_EQ(shownMessages()[0].text, c.message);
        }
    }
    // Strings are stored unchecked.
    EXPECT_TRUE(checkEnteredValue(item(1), STRING, "abc"));
    EXPECT_STREQ(static_cast<StringNode*>(item(1)->data)->current, "abc");
}

TEST_F(NodeValues, CommitAndRevertAPage)
{
    // 1.5 is committed as 150. Revert then undoes the entered 3, the entered string and the list
    // move.
    ASSERT_NE(setNodeValue(page, "amount", "1.5"), nullptr);
    ASSERT_NE(setNodeValue(page, "name", "42"), nullptr);
    checkEnteredValue(item(4), NUMBER, "3");
    checkEnteredValue(item(1), STRING, "77");
    static_cast<ListNode*>(item(0)->data)->current = 1;
    revertNodeValues(page);
    EXPECT_EQ(amount()->current, 150);
    EXPECT_STREQ(amount()->value_text, "1.50");
    EXPECT_STREQ(static_cast<StringNode*>(item(1)->data)->current, "42");
    EXPECT_EQ(static_cast<ListNode*>(item(0)->data)->current, 0);

    // After commit, the entered 3 becomes previous as 300, and the list's item 1 answers "2".
    checkEnteredValue(item(4), NUMBER, "3");
    static_cast<ListNode*>(item(0)->data)->current = 1;
    commitNodeValues(page);
    EXPECT_EQ(amount()->previous, 300);
    EXPECT_STREQ(getNodeValue(page, "choice"), "2");
}

TEST_F(NodeValues, TagsOfAPageDepthFirst)
{
    // Tags come in item order, and StringVectorFree takes the vector's address.
    StringVector* tags = getNodeTags(page);
    ASSERT_NE(tags, nullptr);
    std::string all;
    for (unsigned i = 0; i < tags->count; ++i)
        all += std::string(tags->items[i]) + " ";
    EXPECT_EQ(all, "choice name text free_text amount count ");
    StringVectorFree(&tags);
}

TEST_F(NodeValues, TextRowsAnswerByTheirTag)
{
    // A text row answers only for its own tag: "old" can be read and replaced, and any other tag
    // gives null.
    NodePtr* row = create_node_ptr(TEXT_ROW, create_text_row("Label", "row_tag", "old"), "r");
    EXPECT_STREQ(getNodeValue(row, "row_tag"), "old");
    EXPECT_STREQ(setNodeValue(row, "row_tag", "new"), "new");
    EXPECT_EQ(setNodeValue(row, "device_name", "x"), nullptr);
    free_node_ptr(row, 0);
}

TEST(CharClasses, IncludeAndExcludeSets)
{
    struct Case {
        int c;
        int flags;
        const char* include;
        const char* exclude;
        bool allowed;
    } cases[] = {
        {'5', CHAR_DIGIT, nullptr, nullptr, true},   {'a', CHAR_DIGIT, nullptr, nullptr, false},
        {'a', CHAR_LETTER, nullptr, nullptr, true},  {' ', CHAR_SPACE, nullptr, nullptr, true},
        {'-', CHAR_PUNCT, nullptr, nullptr, true},   {'\t', CHAR_CONTROL, nullptr, nullptr, true},
        {'_', CHAR_LETTER, "_", nullptr, true},      {'0', CHAR_DIGIT, nullptr, "0", false},
        {'/', CHAR_PUNCT, nullptr, "/:", false},     {'x', 0, nullptr, nullptr, false},
        {'\x01', 15, nullptr, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(charAllowed(c.c, c.flags, c.include, c.exclude), c.allowed) << int(c.c);
}

TEST_F(NodeValues, MenuColumnsAreMeasured)
{
    // "Choice" and "Amount" are the longest labels, at six characters.
    measureMenuColumns(static_cast<MenuNode*>(page->data));
    EXPECT_FALSE(allItemsAreText());
    EXPECT_EQ(labelColumnWidth(), 6);  // "Choice", "Amount"
    EXPECT_EQ(valueColumnWidth(), 20);

    MenuNode* menu = create_menu_node("Rows", "", "", "", "", 2, nullptr);
    // A 40-character row value gives a value column of 25, and "A longer label" gives a label
    // column of 14.
    set_menu_item(menu, 0, "a", TEXT_ROW,
                  create_text_row("Short", nullptr, std::string(40, 'v').c_str()));
    set_menu_item(menu, 1, "b", TEXT_ROW, create_text_row("A longer label", nullptr, "v"));
    measureMenuColumns(menu);
    EXPECT_TRUE(allItemsAreText());
    EXPECT_EQ(valueColumnWidth(), 25);
    EXPECT_EQ(labelColumnWidth(), 14);
    free_menu_node(menu, 1);
}

// A list's columns: the widest item description and the widest label;
// measured anew for each list.
TEST_F(NodeValues, ListColumnsAreMeasured)
{
    // "The first item" (14 characters) is the widest description and "Twenty" (6) the widest
    // label. A null list resets both widths to 0.
    ListNode* list = create_list_node("L", "", nullptr, nullptr, 0, 3);
    set_list_item(list, 0, "One", "The first item", "1", nullptr, nullptr);
    set_list_item(list, 1, "Twenty", nullptr, "20", nullptr, nullptr);
    set_list_item(list, 2, "Two", "Second", "2", nullptr, nullptr);
    measureListColumns(list);
    EXPECT_EQ(listDescriptionColumnWidth(), 14);
    EXPECT_EQ(valueColumnWidth(), 6);
    measureListColumns(nullptr);
    EXPECT_EQ(listDescriptionColumnWidth(), 0);
    EXPECT_EQ(valueColumnWidth(), 0);
    free_list_node(list);
}

}  // namespace
