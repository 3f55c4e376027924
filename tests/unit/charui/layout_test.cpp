// Row layout and lines of the character pages: every room is clamped at 0
// and no line is wider than the screen.
#include <gtest/gtest.h>

#include <string>

#include "charui/layout.h"
#include "charui/visible.h"
#include "tests/unit/character_set.h"

namespace {

const std::string L40(40, 'L');

TEST(Layout, ListRows)
{
    struct Case {
        const char* name;
        std::string label, value;
        int c, width;
        std::string first, second;
    } cases[] = {
        {"label padded, value room W - (c - 2) - 10", "Paper", "Letter", 8, 78, "Paper   ", "Letter"},
        {"value cut to its room", "Paper", std::string(80, 'v'), 8, 78, "Paper   ",
         std::string(78 - 6 - 10, 'v')},
        {"label longer than W - 10 cut and marked", std::string(70, 'x'), "v", 70, 78,
         std::string(56, 'x') + " >", "v"},
        {"column wider than W becomes W - 20", "a", "value", 100, 78, std::string(58, ' ').replace(0, 1, "a"),
         "value"},
        {"room below 0 shows no value", "ab", "value", 75, 78, std::string(75, ' ').replace(0, 2, "ab"),
         ""},
    };
    for (const Case& k : cases) {
        RowColumns row = listRowColumns(k.label, k.value, k.c, k.width);
        EXPECT_EQ(row.first, k.first) << k.name;
        EXPECT_EQ(row.second, k.second) << k.name;
        EXPECT_LE(int(rowText(12, row.first, row.second, k.width).size()), k.width) << k.name;
    }
}

TEST(Layout, FieldRows)
{
    struct Case {
        const char* name;
        bool number;
        std::string value;
        int c, width;
        std::string second;
    } cases[] = {
        {"string value that fits", false, "q1", 10, 78, "q1"},
        {"string value longer than the room shows its tail", false, std::string(60, 'a') + "END",
         10, 78, "< " + std::string(53, 'a') + "END"},
        {"string room of 1", false, "abc", 67, 78, "<"},
        {"string room below 0", false, "abc", 75, 78, ""},
        {"number cut to the room", true, "123456", 64, 78, "1234"},
        {"number room below 0", true, "123", 80, 78, ""},
    };
    for (const Case& k : cases) {
        RowColumns row = k.number ? numberRowColumns("T", k.value, k.c, k.width)
                                  : stringRowColumns("T", k.value, k.c, k.width);
        EXPECT_EQ(row.second, k.second) << k.name;
        EXPECT_EQ(int(row.first.size()), std::max(k.c, 1)) << k.name;
        EXPECT_LE(int(rowText(3, row.first, row.second, k.width).size()), k.width) << k.name;
    }
}

TEST(Layout, TextRows)
{
    struct Case {
        const char* name;
        std::string label;
        const char* extra;
        int c;
        bool textOnly;
        TextRowForm form;
        std::string first, second;
    } cases[] = {
        {"no extra text: centred", "Title", nullptr, 5, false, TextRowForm::Centred, "Title", ""},
        {"empty extra on a text page: plain", "Queue", "", 8, true, TextRowForm::Plain,
         "Queue   ", ""},
        {"extra on a mixed menu: a row", "Name", "value", 6, false, TextRowForm::Row, "Name  ",
         "value"},
        {"long label on a mixed menu: W / 2", L40 + L40, "v", 80, false, TextRowForm::Row,
         std::string(39, 'L'), "v"},
        {"long label, text only, empty extra: W - 1", L40 + L40, "", 80, true,
         TextRowForm::Plain, std::string(78, 'L'), ""},
        {"long label, text only, with extra: W - 10", L40 + L40, "xy", 80, true,
         TextRowForm::Plain, std::string(69, 'L'), ""},
    };
    for (const Case& k : cases) {
        TextRowLayout t = textRowLayout(k.label, k.extra, k.c, k.textOnly, 79);
        EXPECT_EQ(int(t.form), int(k.form)) << k.name;
        EXPECT_EQ(t.first, k.first) << k.name;
        EXPECT_EQ(t.second, k.second) << k.name;
    }
}

TEST(Layout, Lines)
{
    struct Case {
        const char* name;
        std::string text;
        int mode, width;
        std::string line;
    } cases[] = {
        {"centred", "ab", LINE_CENTRED, 8, "   ab   "},
        {"bracketed", "Main", LINE_BRACKETED, 20, "----- [ Main ] -----"},
        {"bracketed empty: all dashes", "", LINE_BRACKETED, 10, "----------"},
        {"bracketed title of W - 6 fills the line", std::string(14, 't'), LINE_BRACKETED, 20,
         " [ " + std::string(14, 't') + " ] "},
    };
    for (const Case& k : cases) {
        std::string got = k.mode == LINE_CENTRED ? centredLine(k.text, k.width)
                                                 : bracketedLine(k.text, k.width);
        EXPECT_EQ(got, k.line) << k.name;
    }
    // A piece longer than W is cut and ends in " >": bracketed to W - 6.
    EXPECT_EQ(cutPiece(std::string(30, 'x'), LINE_BRACKETED, 20), std::string(12, 'x') + " >");
    EXPECT_EQ(cutPiece(std::string(30, 'x'), LINE_PLAIN, 20), std::string(18, 'x') + " >");
    EXPECT_EQ(cutPiece("short", LINE_PLAIN, 20), "short");
    EXPECT_EQ(bracketedLine(cutPiece(std::string(30, 't'), LINE_BRACKETED, 20), 20).size(), 20u);
    // A title of W - 6 stands whole; one longer is cut inside its brackets,
    // also when it would fit the line without them.
    EXPECT_EQ(cutPiece(std::string(14, 't'), LINE_BRACKETED, 20), std::string(14, 't'));
    for (int length : {15, 17, 20})
        EXPECT_EQ(bracketedLine(cutPiece(std::string(size_t(length), 't'), LINE_BRACKETED, 20),
                                20),
                  " [ " + std::string(12, 't') + " > ] ")
            << length;
}

TEST(Layout, NumberedRows)
{
    EXPECT_EQ(rowText(7, "Label", "value", 78), "  7) Label  value");
    EXPECT_EQ(rowText(0, "Label", "value", 78), "     Label  value");
    EXPECT_EQ(rowText(123, std::string(100, 'a'), "v", 30).size(), 30u);
}

TEST(Visible, ControlCharacters)
{
    struct Case {
        const char* name;
        const char* locale;
        std::string in, out;
    } cases[] = {
        {"plain", "C", "abc", "abc"},
        {"escape and carriage return", "C", "a\x1b[2Jb\r", "a^[[2Jb^M"},
        {"bell and DEL", "C", "\a\x7f", "^G^?"},
        {"tab to the next stop", "C", "ab\tc", "ab      c"},
        {"C1 as a lone byte", "C.UTF-8", "x\x9by", "xM-^[y"},
        {"C1 in UTF-8, byte by byte", "C.UTF-8", "x\xc2\x9by", "xM-BM-^[y"},
        {"UTF-8 letters kept under UTF-8", "C.UTF-8", "Gr\xc3\xbc\xc3\x9f" "e",
         "Gr\xc3\xbc\xc3\x9f" "e"},
        {"UTF-8 letters shown under an 8-bit locale", "C", "Gr\xc3\xbc\xc3\x9f" "e",
         "GrM-CM-<M-CM-^_e"},
        {"Latin-1 letter shown", "C", "caf\xe9", "cafM-i"},
        {"tab stops count the visible form", "C", "\x1b\tx", "^[      x"},
    };
    for (const Case& k : cases) {
        CharacterSet set(k.locale);
        ASSERT_TRUE(set.ok()) << k.locale;
        EXPECT_EQ(visibleText(k.in.c_str()), k.out) << k.name;
    }
    EXPECT_EQ(visibleText(nullptr), "");
}

}  // namespace
