// Columns of terminal text counted in cells: names of many scripts padded
// and cut between whole characters (a mark stays with its letter, a written-
// out character is never split), a cut name marked and no whole name ending
// in the mark, blanks that are none and trailing blanks written out, and
// names that differ shown apart, under UTF-8 and an ISO 8859-1 locale.
#include <gtest/gtest.h>

#include <string>

#include "runtime/outside_text.h"
#include "runtime/terminal_text.h"
#include "tests/unit/character_set.h"
#include "tests/unit/latin1_locale.h"

namespace {

const char* const UTF8 = "C.UTF-8";

std::string blanks(size_t n)
{
    return std::string(n, ' ');
}

std::string times(const std::string& s, int n)
{
    std::string out;
    while (n-- > 0)
        out += s;
    return out;
}

// Chinese "printer", three characters of two cells.
const std::string DAYIN = "\xe6\x89\x93\xe5\x8d\xb0\xe6\x9c\xba";
// Thai "printer": letters with vowel and tone marks drawn on them.
const std::string THAI = "\xe0\xb9\x80\xe0\xb8\x84\xe0\xb8\xa3\xe0\xb8\xb7\xe0\xb9\x88\xe0\xb8\xad"
                         "\xe0\xb8\x87\xe0\xb8\x9e\xe0\xb8\xb4\xe0\xb8\xa1\xe0\xb8\x9e\xe0\xb9\x8c";
// Devanagari "printer" (mudrak) with a vowel sign and a virama.
const std::string MUDRAK =
    "\xe0\xa4\xae\xe0\xa5\x81\xe0\xa4\xa6\xe0\xa5\x8d\xe0\xa4\xb0\xe0\xa4\x95";
const std::string E_ACUTE = "e\xcc\x81";      // e and a combining acute
const std::string GRIN = "\xf0\x9f\x98\x80";  // an emoji of two cells
const std::string RLO = "\xe2\x80\xae";

TEST(TerminalText, NamesInTheirColumns)
{
    struct Case {
        const char* name;
        const char* locale;
        std::string raw;
        size_t cells;
        bool mark;
        std::string field;
    } cases[] = {
        {"ASCII padded", UTF8, "lp1", 21, true, "lp1" + blanks(18)},
        {"ASCII of the column's width whole", UTF8, std::string(21, 'a'), 21, true,
         std::string(21, 'a')},
        {"ASCII one longer: cut and marked", UTF8, std::string(22, 'a'), 21, true,
         std::string(20, 'a') + ">"},
        {"ASCII cut unmarked (a model)", UTF8, std::string(30, 'm'), 22, false,
         std::string(22, 'm')},
        {"wide characters padded", UTF8, DAYIN, 21, true, DAYIN + blanks(15)},
        {"ten wide characters fill 20 cells", UTF8, times(DAYIN, 3) + DAYIN.substr(0, 3), 21, true,
         times(DAYIN, 3) + DAYIN.substr(0, 3) + " "},
        {"wide characters cut whole, the mark last", UTF8, times(DAYIN, 4), 21, true,
         times(DAYIN, 3) + DAYIN.substr(0, 3) + ">"},
        {"a wide character that no longer fits leaves a blank", UTF8, "m" + times(DAYIN, 4), 21,
         true, "m" + times(DAYIN, 3) + " >"},
        {"wide characters cut unmarked", UTF8, times(DAYIN, 4), 22, false,
         times(DAYIN, 3) + DAYIN.substr(0, 6)},
        {"Thai marks take no cell", UTF8, THAI, 21, true, THAI + blanks(13)},
        {"Devanagari signs take no cell", UTF8, MUDRAK, 21, true, MUDRAK + blanks(17)},
        {"marks stay with their letters", UTF8, times(E_ACUTE, 21), 21, true, times(E_ACUTE, 21)},
        {"a cut keeps a letter with its marks", UTF8, times(E_ACUTE, 22), 21, true,
         times(E_ACUTE, 20) + ">"},
        {"emoji of two cells", UTF8, times(GRIN, 11), 21, true, times(GRIN, 10) + ">"},
        {"a control written out", UTF8, "lp\x1bx", 21, true, "lp\\x1bx" + blanks(14)},
        {"a typed backslash written out", UTF8, "lp\\x1bx", 21, true, "lp\\\\x1bx" + blanks(13)},
        {"an override written out whole", UTF8, "lp" + RLO + "gnp.exe", 21, true,
         "lp\\xe2\\x80\\xaegnp.exe"},
        {"a written-out character is not split by the cut", UTF8, "lp" + RLO + "gnp.exe", 10, true,
         "lp" + blanks(7) + ">"},
        {"a mark without its letter written out", UTF8, "\xcc\x81x", 21, true,
         "\\xcc\\x81x" + blanks(12)},
        {"a byte of no character", UTF8, "B\xfcro", 8, true, "B\\xfcro "},
        {"no cells", UTF8, "abc", 0, true, ""},
        {"one cell for a cut text: the mark", UTF8, "abc", 1, true, ">"},
        {"Latin-1 letters stand", "latin1", "B\xfcro-Drucker", 21, true,
         "B\xfcro-Drucker" + blanks(9)},
        {"Latin-1 name cut and marked", "latin1", "Caf\xe9-" + std::string(20, 'x'), 21, true,
         "Caf\xe9-" + std::string(15, 'x') + ">"},
        {"Latin-1 C1 and soft hyphen written out", "latin1", "a\x9b" "b\xad" "c", 21, true,
         "a\\x9bb\\xadc" + blanks(10)},
        {"UTF-8 bytes under Latin-1: their letters", "latin1", "B\xc3\xbcro", 8, true,
         "B\xc3\xbcro   "},
        // A name never ends in what shows as nothing or as the cut mark.
        {"a trailing blank written out", UTF8, "lp1 ", 21, true, "lp1\\x20" + blanks(14)},
        {"trailing blanks written out", UTF8, "lp1  ", 21, true, "lp1\\x20\\x20" + blanks(10)},
        {"blanks inside stand", UTF8, "lp 1", 21, true, "lp 1" + blanks(17)},
        {"a last \">\" written out", UTF8, "lp>", 21, true, "lp\\x3e" + blanks(15)},
        {"a \">\" inside stands", UTF8, "a>b", 21, true, "a>b" + blanks(18)},
        {"a name of 21 cells ending in \">\" shows cut", UTF8, std::string(20, 'a') + ">", 21,
         true, std::string(20, 'a') + ">"},
        {"a name of 21 cells ending in \" >\" shows cut", UTF8, std::string(19, 'a') + " >", 21,
         true, std::string(19, 'a') + " >"},
        {"a \">\" before a trailing blank stands", UTF8, "lp> ", 21, true,
         "lp>\\x20" + blanks(14)},
        // Blanks that are none are written out wherever they stand.
        {"no-break space", UTF8, "lp\xc2\xa0" "1", 21, true, "lp\\xc2\\xa01" + blanks(10)},
        {"en space", UTF8, "lp\xe2\x80\x82" "1", 21, true, "lp\\xe2\\x80\\x821" + blanks(6)},
        {"Braille blank", UTF8, "lp\xe2\xa0\x80" "1", 21, true,
         "lp\\xe2\\xa0\\x801" + blanks(6)},
        {"ideographic space", UTF8, "lp\xe3\x80\x80" "1", 21, true,
         "lp\\xe3\\x80\\x801" + blanks(6)},
        {"a trailing no-break space", UTF8, "lp1\xc2\xa0", 21, true, "lp1\\xc2\\xa0" + blanks(10)},
        {"a mark after a written-out blank is written out too", UTF8, "a\xc2\xa0\xcc\x81", 21,
         true, "a\\xc2\\xa0\\xcc\\x81" + blanks(4)},
        {"Latin-1 no-break space", "latin1", "lp\xa0" "1", 21, true, "lp\\xa01" + blanks(14)},
    };
    const char* latin1 = Latin1Locale::name();
    ASSERT_NE(latin1, nullptr);
    for (const Case& c : cases) {
        CharacterSet set(std::string(c.locale) == "latin1" ? latin1 : c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        std::string field = TerminalField(OutsideText(c.raw).terminal(), c.cells, c.mark);
        EXPECT_EQ(field, c.field) << c.name;
        EXPECT_EQ(TerminalCells(field), c.cells) << c.name;
    }
}

TEST(TerminalText, CellsCutsAndTails)
{
    struct Case {
        const char* name;
        std::string shown;
        size_t cells;  // of the whole text
        size_t room;
        std::string cut, tail;
    } cases[] = {
        {"ASCII", "abcdef", 6, 4, "abcd", "cdef"},
        {"wide characters", DAYIN + "x", 7, 4, DAYIN.substr(0, 6), DAYIN.substr(6) + "x"},
        {"wide characters, odd room", DAYIN, 6, 3, DAYIN.substr(0, 3), DAYIN.substr(6)},
        {"marks with their letter", "a" + E_ACUTE + "b", 3, 2, "a" + E_ACUTE, E_ACUTE + "b"},
        {"a written-out character whole", "ab\\xe2\\x80\\xae", 14, 13, "ab",
         "b\\xe2\\x80\\xae"},
        {"written-out bytes of no character one by one", "\\xfc\\xfc", 8, 5, "\\xfc", "\\xfc"},
        {"a written-out backslash whole", "a\\\\b", 4, 2, "a", "b"},
    };
    CharacterSet set(UTF8);
    ASSERT_TRUE(set.ok());
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalCells(c.shown), c.cells) << c.name;
        EXPECT_EQ(TerminalCut(c.shown, c.room), c.cut) << c.name;
        EXPECT_EQ(TerminalTail(c.shown, c.room), c.tail) << c.name;
    }
}

// Twins: names that a column of bytes, or a written-out form that text can
// imitate, showed alike. Each pair shows apart in the 21 cells of the
// printer list's label.
TEST(TerminalText, TwinsShowApart)
{
    struct Case {
        const char* name;
        const char* locale;
        std::string one, other;
    } cases[] = {
        {"Chinese differing after 21 bytes", UTF8, times(DAYIN, 2) + DAYIN.substr(0, 3) + "A",
         times(DAYIN, 2) + DAYIN.substr(0, 3) + "B"},
        {"Thai differing by its last mark", UTF8, THAI, THAI.substr(0, THAI.size() - 3)},
        {"Devanagari differing by the last letter", UTF8, MUDRAK,
         MUDRAK.substr(0, MUDRAK.size() - 3) + "\xe0\xa4\xa3"},
        {"Hangul", UTF8, "\xed\x94\x84\xeb\xa6\xb0\xed\x84\xb0 1",
         "\xed\x94\x84\xeb\xa6\xb0\xed\x84\xb0 2"},
        {"a name of the column's width and a longer one", UTF8, std::string(21, 'a'),
         std::string(21, 'a') + "b"},
        {"an escape and its caret form typed", UTF8, "lp\x1bx", "lp^[x"},
        {"an escape and its written-out form typed", UTF8, "lp\x1bx", "lp\\x1bx"},
        {"an override and its written-out form typed", UTF8, "lp" + RLO + "gnp.exe",
         "lp\\xe2\\x80\\xaegnp.exe"},
        {"a zero-width space and nothing", UTF8, "lp\xe2\x80\x8bx", "lpx"},
        {"bytes of no character and their form typed", UTF8, "lq\xff\xfex", "lq\\xff\\xfex"},
        {"Latin-1 letters", "latin1", "B\xfcro", "Bxro"},
        {"a Latin-1 C1 byte and its form typed", "latin1", "a\x9b" "b", "a\\x9bb"},
        {"a trailing blank and none", UTF8, "lp1 ", "lp1"},
        {"a trailing blank and its form typed", UTF8, "lp1 ", "lp1\\x20"},
        {"a no-break space and a blank", UTF8, "lp\xc2\xa0" "1", "lp 1"},
        {"an en space and a blank", UTF8, "lp\xe2\x80\x82" "1", "lp 1"},
        {"a Braille blank and a blank", UTF8, "lp\xe2\xa0\x80" "1", "lp 1"},
        {"a trailing no-break space and none", UTF8, "lp1\xc2\xa0", "lp1"},
        {"a Latin-1 no-break space and a blank", "latin1", "lp\xa0" "1", "lp 1"},
    };
    const char* latin1 = Latin1Locale::name();
    ASSERT_NE(latin1, nullptr);
    for (const Case& c : cases) {
        CharacterSet set(std::string(c.locale) == "latin1" ? latin1 : c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        std::string one = TerminalField(OutsideText(c.one).terminal(), 21, true);
        std::string other = TerminalField(OutsideText(c.other).terminal(), 21, true);
        EXPECT_NE(one, other) << c.name;
        EXPECT_EQ(TerminalCells(one), 21u) << c.name;
        EXPECT_EQ(TerminalCells(other), 21u) << c.name;
    }
}

// The last cell of a name's field holds ">" only when the name is cut: a
// name shown whole never ends in it.
TEST(TerminalText, OnlyACutFieldEndsInTheMark)
{
    CharacterSet set(UTF8);
    ASSERT_TRUE(set.ok());
    for (size_t length = 1; length <= 23; ++length)
        for (const char* end : {">", " >", "> ", "\xc2\xa0>"}) {
            std::string name = std::string(length, 'a') + end;
            std::string shown = OutsideText(name).terminal();
            std::string field = TerminalField(shown, 21, true);
            bool cut = TerminalCells(shown) > 21;
            EXPECT_EQ(field.back() == '>', cut) << name;
            EXPECT_NE(shown.back(), '>') << name;
            EXPECT_NE(shown.back(), ' ') << name;
        }
}

// A port character goes into a message's "%c" as it is when it prints.
TEST(TerminalText, PortsForMessages)
{
    struct {
        char port, shown;
    } cases[] = {{'1', '1'}, {'a', 'a'}, {' ', ' '}, {'\n', '?'}, {'\x1b', '?'},
                 {'\x7f', '?'}, {char(0xe9), '?'}, {'\\', '\\'}};
    for (auto& c : cases)
        EXPECT_EQ(ShownChar(c.port).value(), c.shown) << int(c.port);
}

// Names longer than the column that agree in what it holds show alike, but
// both as cut: no name shown whole looks like them.
TEST(TerminalText, LongNamesShowTheyAreCut)
{
    CharacterSet set(UTF8);
    ASSERT_TRUE(set.ok());
    std::string base(254, 'n');
    for (const std::string& name : {base + "1", base + "2", times(DAYIN, 40)}) {
        std::string field = TerminalField(OutsideText(name).terminal(), 21, true);
        EXPECT_EQ(field.back(), '>') << name;
        EXPECT_EQ(TerminalCells(field), 21u);
    }
}

}  // namespace
