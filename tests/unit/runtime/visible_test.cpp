// Outside text made visible by one rule: what the locale's character set
// prints stands (under C no byte of 0x80 and above, under ISO 8859-1 its
// letters), but never the C1 controls, the default-ignorable code points
// (bidirectional controls among them), the line and paragraph separators,
// bytes of no character and a mark with no letter to stand on; C0 controls
// and DEL are always written out.
#include <gtest/gtest.h>

#include <string>

#include "runtime/visible.h"
#include "tests/unit/character_set.h"
#include "tests/unit/latin1_locale.h"

namespace {

TEST(Visible, OneRuleUnderEveryLocale)
{
    struct Case {
        const char* name;
        std::string in;
        std::string eightBit;  // under LANG=C
        std::string utf8;      // under C.UTF-8
        std::string latin1;    // under de_DE.ISO-8859-1
    } cases[] = {
        {"plain", "abc", "abc", "abc", "abc"},
        {"escape and carriage return", "a\x1b[2Jb\r", "a^[[2Jb^M", "a^[[2Jb^M", "a^[[2Jb^M"},
        {"DEL and NUL", std::string("\x7f\0", 2), "^?^@", "^?^@", "^?^@"},
        {"CSI as a lone byte", "x\x9by", "xM-^[y", "xM-^[y", "xM-^[y"},
        {"a valid pair ending in 0x9B", "a\xdb\x9b", "aM-[M-^[", "a\xdb\x9b", "a\xdbM-^["},
        {"C1 encoded in UTF-8", "\xc2\x9b" "1m", "M-BM-^[1m", "M-BM-^[1m", "\xc2M-^[1m"},
        {"no-break space", "\xc2\xa0", "M-BM- ", "\xc2\xa0", "\xc2\xa0"},
        {"right-to-left override", "a\xe2\x80\xae" "b", "aM-bM-^@M-.b", "aM-bM-^@M-.b",
         "a\xe2M-^@\xae" "b"},
        {"left-to-right embedding", "\xe2\x80\xaa", "M-bM-^@M-*", "M-bM-^@M-*", "\xe2M-^@\xaa"},
        {"right-to-left isolate", "\xe2\x81\xa7", "M-bM-^AM-'", "M-bM-^AM-'", "\xe2M-^A\xa7"},
        {"deprecated format character after the isolates", "\xe2\x81\xaa", "M-bM-^AM-*",
         "M-bM-^AM-*", "\xe2M-^A\xaa"},
        {"UTF-8 letters", "Gr\xc3\xbc\xc3\x9f" "e", "GrM-CM-<M-CM-^_e", "Gr\xc3\xbc\xc3\x9f" "e",
         "Gr\xc3\xbc\xc3M-^_e"},
        {"four-byte character", "\xf0\x9f\x98\x80", "M-pM-^_M-^XM-^@", "\xf0\x9f\x98\x80",
         "\xf0M-^_M-^XM-^@"},
        {"wide character", "\xe4\xb8\xad", "M-dM-8M--", "\xe4\xb8\xad", "\xe4\xb8M--"},
        {"Latin-1 letter", "caf\xe9", "cafM-i", "cafM-i", "caf\xe9"},
        {"Latin-1 soft hyphen", "a\xad" "b", "aM--b", "aM--b", "aM--b"},
        {"byte 0xFF", "\xff", "M-^?", "M-^?", "\xff"},
        {"overlong form", "\xc0\x80", "M-@M-^@", "M-@M-^@", "\xc0M-^@"},
        {"surrogate", "\xed\xa0\x80", "M-mM- M-^@", "M-mM- M-^@", "\xed\xa0M-^@"},
        {"sequence cut short", "a\xe2\x80", "aM-bM-^@", "aM-bM-^@", "a\xe2M-^@"},
        {"a mark on its letter", "e\xcc\x81", "eM-LM-^A", "e\xcc\x81", "e\xccM-^A"},
        {"marks on a letter", "e\xcc\x81\xcc\xa3", "eM-LM-^AM-LM-#", "e\xcc\x81\xcc\xa3",
         "e\xccM-^A\xcc\xa3"},
        {"a mark without a letter", "\xcc\x81x", "M-LM-^Ax", "M-LM-^Ax", "\xccM-^Ax"},
        {"a mark after a written-out byte", "\x1b\xcc\x81", "^[M-LM-^A", "^[M-LM-^A",
         "^[\xccM-^A"},
    };
    const char* latin1 = Latin1Locale::name();
    ASSERT_NE(latin1, nullptr);
    for (const char* locale : {"C", "C.UTF-8", latin1}) {
        CharacterSet set(locale);
        ASSERT_TRUE(set.ok()) << locale;
        bool utf8 = std::string(locale) == "C.UTF-8";
        bool eightBit = std::string(locale) == "C";
        EXPECT_EQ(LocaleIsUtf8(), utf8);
        for (const Case& c : cases)
            EXPECT_EQ(MakeVisible(c.in, VisibleForm::Caret),
                      eightBit ? c.eightBit : utf8 ? c.utf8 : c.latin1)
                << c.name << " under " << locale;
    }
}

TEST(Visible, FormsAndKeptBytes)
{
    struct Case {
        const char* locale;
        std::string in;
        VisibleForm form;
        const char* keep;
        std::string out;
    } cases[] = {
        {"C", "\x1b\xdb\x9b", VisibleForm::Hex, "", "\\x1b\\xdb\\x9b"},
        {"C.UTF-8", "\x1b" "a\xdb\x9b\xc2\x85", VisibleForm::Hex, "",
         "\\x1b" "a\xdb\x9b\\xc2\\x85"},
        // Names: a backslash of the text is written out too, so that none
        // passes for a written-out byte.
        {"C", "a\\b\x1b", VisibleForm::Escaped, "", "a\\\\b\\x1b"},
        {"C.UTF-8", "lp\\x1bx", VisibleForm::Escaped, "", "lp\\\\x1bx"},
        {"C.UTF-8", "\\\xcc\x81", VisibleForm::Escaped, "", "\\\\\\xcc\\x81"},
        {"C.UTF-8", "\\\xcc\x81", VisibleForm::Hex, "", "\\\xcc\x81"},
        // Log lines: the backslash doubled as in names, without their rules.
        {"C.UTF-8", "lp\\x1b \x1b\xc2\xa0 ", VisibleForm::Quoted, "\n", "lp\\\\x1b \\x1b\xc2\xa0 "},
        {"C", "a\nb\tc", VisibleForm::Caret, "\n", "a\nb^Ic"},
        {"C", "a\nb\tc", VisibleForm::Caret, "\n\t", "a\nb\tc"},
        {"C", std::string("a\0b", 3), VisibleForm::Caret, "\n", "a^@b"},
    };
    for (const Case& c : cases) {
        CharacterSet set(c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        EXPECT_EQ(MakeVisible(c.in, c.form, c.keep), c.out) << c.locale;
    }
}

// Under UTF-8, what draws as nothing or breaks the line never stands on a
// terminal: "lp<ZWSP>x" would pass for "lpx". Each case
// between "a" and "b"; the last ones are their neighbours, which stand.
TEST(Visible, InvisibleCodePointsUnderUtf8)
{
    struct Case {
        const char* name;
        std::string in;
        std::string terminal;
    } cases[] = {
        {"soft hyphen", "a\xc2\xad" "b", "aM-BM--" "b"},
        {"combining grapheme joiner", "a\xcd\x8f" "b", "aM-MM-^O" "b"},
        {"Arabic letter mark", "a\xd8\x9c" "b", "aM-XM-^\\" "b"},
        {"Hangul choseong filler", "a\xe1\x85\x9f" "b", "aM-aM-^EM-^_" "b"},
        {"Mongolian vowel separator", "a\xe1\xa0\x8e" "b", "aM-aM- M-^N" "b"},
        {"zero-width space", "a\xe2\x80\x8b" "b", "aM-bM-^@M-^K" "b"},
        {"zero-width non-joiner", "a\xe2\x80\x8c" "b", "aM-bM-^@M-^L" "b"},
        {"zero-width joiner", "a\xe2\x80\x8d" "b", "aM-bM-^@M-^M" "b"},
        {"left-to-right mark", "a\xe2\x80\x8e" "b", "aM-bM-^@M-^N" "b"},
        {"right-to-left mark", "a\xe2\x80\x8f" "b", "aM-bM-^@M-^O" "b"},
        {"line separator", "a\xe2\x80\xa8" "b", "aM-bM-^@M-(" "b"},
        {"paragraph separator", "a\xe2\x80\xa9" "b", "aM-bM-^@M-)" "b"},
        {"word joiner", "a\xe2\x81\xa0" "b", "aM-bM-^AM- " "b"},
        {"invisible times", "a\xe2\x81\xa2" "b", "aM-bM-^AM-\"" "b"},
        {"Hangul filler", "a\xe3\x85\xa4" "b", "aM-cM-^EM-$" "b"},
        {"variation selector 16", "a\xef\xb8\x8f" "b", "aM-oM-8M-^O" "b"},
        {"byte-order mark", "a\xef\xbb\xbf" "b", "aM-oM-;M-?" "b"},
        {"halfwidth Hangul filler", "a\xef\xbe\xa0" "b", "aM-oM->M- " "b"},
        {"shorthand format letter overlap", "a\xf0\x9b\xb2\xa0" "b", "aM-pM-^[M-2M- " "b"},
        {"musical symbol begin beam", "a\xf0\x9d\x85\xb3" "b", "aM-pM-^]M-^EM-3" "b"},
        {"language tag", "a\xf3\xa0\x80\x81" "b", "aM-sM- M-^@M-^A" "b"},
        {"tag letter A", "a\xf3\xa0\x81\x81" "b", "aM-sM- M-^AM-^A" "b"},
        {"cancel tag", "a\xf3\xa0\x81\xbf" "b", "aM-sM- M-^AM-?" "b"},
        {"variation selector 17", "a\xf3\xa0\x84\x80" "b", "aM-sM- M-^DM-^@" "b"},
        {"hair space", "a\xe2\x80\x8a" "b", "a\xe2\x80\x8a" "b"},
        {"hyphenation point", "a\xe2\x80\xa7" "b", "a\xe2\x80\xa7" "b"},
        {"narrow no-break space", "a\xe2\x80\xaf" "b", "a\xe2\x80\xaf" "b"},
        {"superscript zero", "a\xe2\x81\xb0" "b", "a\xe2\x81\xb0" "b"},
        {"Arabic number sign", "a\xd8\x80" "b", "a\xd8\x80" "b"},
        {"presentation form after the selectors", "a\xef\xb8\x90" "b", "a\xef\xb8\x90" "b"},
        // Unassigned: a terminal knows no width of it.
        {"after the tag plane's ignorables", "a\xf3\xa1\x80\x80" "b",
         "aM-sM-!M-^@M-^@" "b"},
    };
    CharacterSet set("C.UTF-8");
    ASSERT_TRUE(set.ok());
    for (const Case& c : cases) {
        EXPECT_EQ(MakeVisible(c.in, VisibleForm::Caret), c.terminal) << c.name;
        // After the "a", which takes room, the character alone.
        const auto* p = reinterpret_cast<const unsigned char*>(c.in.data());
        TerminalCharacters chars;
        chars.next(p, 1);
        TerminalCharacters::Character next = chars.next(p + 1, c.in.size() - 2);
        EXPECT_EQ(next.length, c.in.size() - 2) << c.name;
        EXPECT_EQ(next.stands, c.terminal == c.in) << c.name;
    }
}

}  // namespace

// Columns of the screen: a character is one column however many bytes it
// takes; a field is cut between characters and padded to its width.
TEST(ScreenVisible, ColumnsAndFields)
{
    struct Case {
        const char* locale;
        std::string in;
        size_t columns;
        size_t width;
        std::string field;
    } cases[] = {
        {"C", "abc", 3, 5, "abc  "},
        {"C", "B\xfcro", 4, 3, "B\xfcr"},
        {"C.UTF-8", "B\xc3\xbcro-Dr\xc3\xbc" "cker", 12, 14, "B\xc3\xbcro-Dr\xc3\xbc" "cker  "},
        {"C.UTF-8", "B\xc3\xbcro", 4, 2, "B\xc3\xbc"},
        {"C.UTF-8", "\xc3\xbc\xc3\xbc", 2, 1, "\xc3\xbc"},
        {"C.UTF-8", "", 0, 2, "  "},
        {"C.UTF-8", "\xe4\xb8\xad\xe6\x96\x87", 4, 3, "\xe4\xb8\xad "},  // two wide characters
    };
    for (const Case& c : cases) {
        CharacterSet set(c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        EXPECT_EQ(ScreenColumns(c.in), c.columns) << c.locale << " " << c.in;
        EXPECT_EQ(ScreenField(c.in, c.width), c.field) << c.locale << " " << c.in;
    }
}

// Text that arrives in pieces is cut between characters only, and a
// character its end leaves incomplete waits for the next piece.
TEST(Visible, WholeCharacters)
{
    struct Case {
        const char* locale;
        std::string in;
        size_t room, whole;
    } cases[] = {
        {"C.UTF-8", "ab\xc3", 10, 2},            // ü's first byte: incomplete
        {"C.UTF-8", "ab\xc3\xbc", 10, 4},
        {"C.UTF-8", "ab\xc3\xbc", 3, 2},        // no room for all of it
        {"C.UTF-8", "ab\xe2\x82", 10, 2},
        {"C.UTF-8", "ab\xff\xc3", 10, 3},       // a byte of no character is one
        {"C.UTF-8", "ab\xc3x", 10, 4},
        {"C", "ab\xc3", 10, 3},                 // a byte a character
        {"C", "abcdef", 4, 4},
        {"eucjp", "ab\xa4", 10, 2},              // the first byte of a kana
        {"eucjp", "ab\xa4\xa2", 10, 4},
        {"eucjp", "ab\xa4\xa2", 3, 2},
    };
    const char* eucjp = CompiledLocales::make("ja_JP.EUC-JP", "ja_JP", "EUC-JP");
    ASSERT_NE(eucjp, nullptr);
    for (const Case& c : cases) {
        CharacterSet set(std::string(c.locale) == "eucjp" ? eucjp : c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        EXPECT_EQ(WholeCharacters(c.in.data(), c.in.size(), c.room), c.whole) << c.locale << " " << c.in;
    }
}
