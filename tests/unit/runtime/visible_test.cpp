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
