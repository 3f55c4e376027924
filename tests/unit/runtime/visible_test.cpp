// Outside text made visible by one rule: under an 8-bit locale every byte of
// 0x80 and above, under UTF-8 only what is no valid sequence, the C1
// controls and the bidirectional embeddings, overrides and isolates; C0
// controls and DEL always.
#include <gtest/gtest.h>

#include <string>

#include "runtime/visible.h"
#include "tests/unit/character_set.h"

namespace {

TEST(Visible, OneRuleUnderBothLocales)
{
    struct Case {
        const char* name;
        std::string in;
        std::string eightBit;  // under LANG=C
        std::string utf8;      // under C.UTF-8
    } cases[] = {
        {"plain", "abc", "abc", "abc"},
        {"escape and carriage return", "a\x1b[2Jb\r", "a^[[2Jb^M", "a^[[2Jb^M"},
        {"DEL and NUL", std::string("\x7f\0", 2), "^?^@", "^?^@"},
        {"CSI as a lone byte", "x\x9by", "xM-^[y", "xM-^[y"},
        {"a valid pair ending in 0x9B", "\xdb\x9b", "M-[M-^[", "\xdb\x9b"},
        {"C1 encoded in UTF-8", "\xc2\x9b" "1m", "M-BM-^[1m", "M-BM-^[1m"},
        {"no-break space", "\xc2\xa0", "M-BM- ", "\xc2\xa0"},
        {"right-to-left override", "a\xe2\x80\xae" "b", "aM-bM-^@M-.b", "aM-bM-^@M-.b"},
        {"left-to-right embedding", "\xe2\x80\xaa", "M-bM-^@M-*", "M-bM-^@M-*"},
        {"right-to-left isolate", "\xe2\x81\xa7", "M-bM-^AM-'", "M-bM-^AM-'"},
        {"first character after the isolates", "\xe2\x81\xaa", "M-bM-^AM-*", "\xe2\x81\xaa"},
        {"UTF-8 letters", "Gr\xc3\xbc\xc3\x9f" "e", "GrM-CM-<M-CM-^_e", "Gr\xc3\xbc\xc3\x9f" "e"},
        {"four-byte character", "\xf0\x9f\x98\x80", "M-pM-^_M-^XM-^@", "\xf0\x9f\x98\x80"},
        {"Latin-1 letter", "caf\xe9", "cafM-i", "cafM-i"},
        {"byte 0xFF", "\xff", "M-^?", "M-^?"},
        {"overlong form", "\xc0\x80", "M-@M-^@", "M-@M-^@"},
        {"surrogate", "\xed\xa0\x80", "M-mM- M-^@", "M-mM- M-^@"},
        {"sequence cut short", "a\xe2\x80", "aM-bM-^@", "aM-bM-^@"},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        CharacterSet set(locale);
        ASSERT_TRUE(set.ok()) << locale;
        bool utf8 = std::string(locale) != "C";
        EXPECT_EQ(LocaleIsUtf8(), utf8);
        for (const Case& c : cases)
            EXPECT_EQ(MakeVisible(c.in, VisibleForm::Caret), utf8 ? c.utf8 : c.eightBit)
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
        {"C.UTF-8", "\x1b\xdb\x9b\xc2\x85", VisibleForm::Hex, "", "\\x1b\xdb\x9b\\xc2\\x85"},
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

}  // namespace

// X windows show text as typed in the locale's encoding: only controls,
// bidirectional controls and bytes of no character are written out.
TEST(ScreenVisible, AsTypedUnderBothLocales)
{
    struct Case {
        const char* name;
        std::string in;
        std::string eightBit;  // under LANG=C (ISO 8859-1 fonts)
        std::string utf8;      // under C.UTF-8
    } cases[] = {
        {"plain", "Hall 2", "Hall 2", "Hall 2"},
        {"Latin-1 name", "B\xfcro-Dr\xfc" "cker", "B\xfcro-Dr\xfc" "cker",
         "B\\xfcro-Dr\\xfccker"},
        {"UTF-8 name", "B\xc3\xbcro", "B\xc3\xbcro", "B\xc3\xbcro"},
        {"escape, carriage return, DEL", "a\x1b[2Jb\r\x7f", "a^[[2Jb^M^?", "a^[[2Jb^M^?"},
        {"line feed and tab", "a\nb\tc", "a^Jb^Ic", "a^Jb^Ic"},
        {"C1 byte", "x\x9by", "x\\x9by", "x\\x9by"},
        {"C1 in UTF-8", "\xc2\x9b" "1m", "\xc2\\x9b1m", "<U+009B>1m"},
        {"no-break space", "\xc2\xa0", "\xc2\xa0", "\xc2\xa0"},
        {"right-to-left override", "a\xe2\x80\xae" "b", "a\xe2\\x80\xae" "b", "a<U+202E>b"},
        {"left-to-right embedding", "\xe2\x80\xaa", "\xe2\\x80\xaa", "<U+202A>"},
        {"pop directional formatting", "\xe2\x80\xac", "\xe2\\x80\xac", "<U+202C>"},
        {"left-to-right isolate", "\xe2\x81\xa6", "\xe2\\x81\xa6", "<U+2066>"},
        {"pop directional isolate", "\xe2\x81\xa9", "\xe2\\x81\xa9", "<U+2069>"},
        {"after the isolates", "\xe2\x81\xaa", "\xe2\\x81\xaa", "\xe2\x81\xaa"},
        {"before the embeddings", "\xe2\x80\xa9", "\xe2\\x80\xa9", "\xe2\x80\xa9"},
        {"four-byte character", "\xf0\x9f\x98\x80", "\xf0\\x9f\\x98\\x80", "\xf0\x9f\x98\x80"},
        {"overlong form", "\xc0\x80", "\xc0\\x80", "\\xc0\\x80"},
        {"sequence cut short", "a\xe2\x80", "a\xe2\\x80", "a\\xe2\\x80"},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        CharacterSet set(locale);
        ASSERT_TRUE(set.ok()) << locale;
        bool utf8 = std::string(locale) != "C";
        for (const Case& c : cases)
            EXPECT_EQ(MakeScreenVisible(c.in), utf8 ? c.utf8 : c.eightBit)
                << c.name << " under " << locale;
    }
    CharacterSet set("C.UTF-8");
    EXPECT_EQ(MakeScreenVisible("a\nb\tc\r", "\n\t"), "a\nb\tc^M");
    EXPECT_EQ(MakeScreenVisible(std::string("a\0b", 3), "\n"), "a^@b");
}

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
