// Row layout and lines of the character pages: every room is clamped at 0
// and no line is wider than the screen.
#include <gtest/gtest.h>

#include <string>

#include "charui/layout.h"
#include "charui/visible.h"
#include "tests/unit/character_set.h"
#include "tests/unit/latin1_locale.h"

namespace {

// Eighty of these make a label longer than any row width used below.
const std::string L40(40, 'L');

TEST(Layout, ListRows)
{
    // first is the label column and second the value; with W 78 and c 8 the value room is 78 - 6 -
    // 10 = 62, so 80 v are cut to 62.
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
    // A column past W is taken as W - 20, 58 here, and the label is padded to it; at c 75 the room
    // is 78 - 73 - 10 = -5, below 0, so no value is shown.
    for (const Case& k : cases) {
        RowColumns row = listRowColumns(k.label, k.value, k.c, k.width);
        EXPECT_EQ(row.first, k.first) << k.name;
        EXPECT_EQ(row.second, k.second) << k.name;
        // Whatever the case, the whole row, numbered 12, stays within the width.
        EXPECT_LE(int(rowText(12, row.first, row.second, k.width).size()), k.width) << k.name;
    }
}

TEST(Layout, FieldRows)
{
    // A cut string keeps its tail behind a < mark, a cut number keeps its head with no mark; a
    // room of 1 leaves the mark alone and a room below 0 shows nothing.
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
        // The first column is c wide, or 1 when c is below 1.
        EXPECT_EQ(int(row.first.size()), std::max(k.c, 1)) << k.name;
        EXPECT_LE(int(rowText(3, row.first, row.second, k.width).size()), k.width) << k.name;
    }
}

TEST(Layout, TextRows)
{
    // With W 79: no extra text gives a centred label; a long label on a mixed menu is cut to W / 2
    // = 39, and on a text-only page to W - 1 = 78 with an empty extra or W - 10 = 69 with a
    // non-empty one.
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
    // Centring 2 characters in 8 leaves 3 blanks on each side; a bracketed title adds 6 columns
    // for its blanks and brackets, so Main takes 10 of 20 and 5 dashes go on each side.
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
    // A plain piece is cut to W - 2 = 18 so that with its mark it fills all 20 columns.
    EXPECT_EQ(cutPiece(std::string(30, 'x'), LINE_PLAIN, 20), std::string(18, 'x') + " >");
    // A piece that fits comes back unchanged, without a mark.
    EXPECT_EQ(cutPiece("short", LINE_PLAIN, 20), "short");
    // The cut piece is 14 columns with its mark, so bracketing it gives exactly 20.
    EXPECT_EQ(bracketedLine(cutPiece(std::string(30, 't'), LINE_BRACKETED, 20), 20).size(), 20u);
    // A title of W - 6 stands whole; one longer is cut inside its brackets,
    // also when it would fit the line without them.
    EXPECT_EQ(cutPiece(std::string(14, 't'), LINE_BRACKETED, 20), std::string(14, 't'));
    // 15, 17 and 20 t are all over 14, so each ends as 12 t and the mark.
    for (int length : {15, 17, 20})
        EXPECT_EQ(bracketedLine(cutPiece(std::string(size_t(length), 't'), LINE_BRACKETED, 20),
                                20),
                  " [ " + std::string(12, 't') + " > ] ")
            << length;
}

TEST(Layout, NumberedRows)
{
    // The number takes three columns, right-aligned, then ) and a blank; number 0 leaves those
    // five columns blank.
    EXPECT_EQ(rowText(7, "Label", "value", 78), "  7) Label  value");
    EXPECT_EQ(rowText(0, "Label", "value", 78), "     Label  value");
    // A row too long is cut to the width even with a three-digit number.
    EXPECT_EQ(rowText(123, std::string(100, 'a'), "v", 30).size(), 30u);
}

// Under UTF-8 the columns are cells: a Chinese character takes two, a mark
// none, and nothing is cut inside a character or a written-out form.
TEST(Layout, CellsNotBytes)
{
    // UTF-8 so the wide character and the combining mark count by cells; the earlier locale comes
    // back when set goes out of scope.
    CharacterSet set("C.UTF-8");
    ASSERT_TRUE(set.ok());
    const std::string zh = "\xe4\xb8\xad";  // one wide character
    const std::string e = "e\xcc\x81";       // e with a combining acute
    std::string zh12, zh9, zh8;
    for (int i = 0; i < 12; ++i)
        zh12 += zh;
    // zh9 is 18 cells and zh8 16 cells.
    zh9 = zh12.substr(0, 9 * zh.size());
    zh8 = zh12.substr(0, 8 * zh.size());
    struct Case {
        const char* name;
        // Cut to W - 2 cells, 20 columns keep 9 wide characters; at 19 only 17 cells remain, so 8
        // fit and a blank fills the odd cell before the mark. The written-out form of 12 columns
        // cannot fit the 8 left after ab at width 12, so blanks take its place whole.
        std::string got, want;
    } cases[] = {
        {"centred by cells", centredLine(zh + zh, 8), "  " + zh + zh + "  "},
        {"bracketed by cells", bracketedLine(zh, 12), "-- [ " + zh + " ] --"},
        {"plain piece cut to W - 2 cells and marked", cutPiece(zh12, LINE_PLAIN, 20),
         zh9 + " >"},
        {"a wide character that does not fit leaves a blank", cutPiece(zh12, LINE_PLAIN, 19),
         zh8 + "  >"},
        {"marks stay with their letter", cutPiece(e + e + e + "xyz", LINE_PLAIN, 5),
         e + e + e + " >"},
        {"a written-out character is not split",
         cutPiece("ab\\xe2\\x80\\xae" + std::string(10, 'c'), LINE_PLAIN, 12),
         "ab" + std::string(8, ' ') + " >"},
        {"list label padded by cells", listRowColumns(zh, "v", 6, 78).first, zh + "    "},
        {"long list label cut by cells",
         listRowColumns(zh12 + zh12 + zh12, "v", 6, 78).first,
         zh12 + zh12 + zh12.substr(0, 4 * zh.size()) + " >"},
        {"list value cut by cells", listRowColumns("L", zh12, 8, 22).second, zh + zh + zh},
        {"string value's tail by cells", stringRowColumns("T", zh12, 10, 30).second,
         "< " + zh + zh + zh + zh},
        {"numbered row cut by cells", rowText(1, zh12, "", 12), "  1) " + zh + zh + zh},
    };
    // A numbered row at width 12 has 7 cells after its five-column prefix, so 3 wide characters
    // fit.
    for (const Case& k : cases)
        EXPECT_EQ(k.got, k.want) << k.name;
}

TEST(Visible, ControlCharacters)
{
    // Bytes that cannot be shown under the case's locale become a backslash, x and two hex digits,
    // and a tab reaches the next multiple of 8 counted on the shown form, so the four-column form
    // of ESC is followed by 4 blanks.
    struct Case {
        const char* name;
        const char* locale;
        std::string in, out;
    } cases[] = {
        {"plain", "C", "abc", "abc"},
        {"escape and carriage return", "C", "a\x1b[2Jb\r", "a\\x1b[2Jb\\x0d"},
        {"bell and DEL", "C", "\a\x7f", "\\x07\\x7f"},
        {"tab to the next stop", "C", "ab\tc", "ab      c"},
        {"C1 as a lone byte", "C.UTF-8", "x\x9by", "x\\x9by"},
        {"C1 in UTF-8, byte by byte", "C.UTF-8", "x\xc2\x9by", "x\\xc2\\x9by"},
        {"UTF-8 letters kept under UTF-8", "C.UTF-8", "Gr\xc3\xbc\xc3\x9f" "e",
         "Gr\xc3\xbc\xc3\x9f" "e"},
        {"UTF-8 letters shown under an 8-bit locale", "C", "Gr\xc3\xbc\xc3\x9f" "e",
         "Gr\\xc3\\xbc\\xc3\\x9fe"},
        {"Latin-1 letter shown", "C", "caf\xe9", "caf\\xe9"},
        {"Latin-1 letter kept under Latin-1", "de_DE.ISO-8859-1", "caf\xe9", "caf\xe9"},
        {"tab stops count the visible form", "C", "\x1b\tx", "\\x1b    x"},
        {"tab stops count cells", "C.UTF-8", "\xe4\xb8\xad\xe6\x96\x87\tx",
         "\xe4\xb8\xad\xe6\x96\x87    x"},
        {"a backslash stays", "C", "a\\x1b", "a\\x1b"},
        {"shown text comes back as it is", "C.UTF-8", "lp\\\\x1b\\xe2\\x80\\xae",
         "lp\\\\x1b\\xe2\\x80\\xae"},
    };
    ASSERT_NE(Latin1Locale::name(), nullptr);
    for (const Case& k : cases) {
        // Set anew for each case and restored at the end of each pass.
        CharacterSet set(k.locale);
        ASSERT_TRUE(set.ok()) << k.locale;
        EXPECT_EQ(visibleText(k.in.c_str()), k.out) << k.name;
    }
    // Null input gives an empty string.
    EXPECT_EQ(visibleText(nullptr), "");
}

}  // namespace
