// Outside text as the X windows lay it out under UTF-8, without a display:
// composed, in the order of display with Arabic letters joined, each
// character in the first font that has it or written out, and cut to a
// width as typed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "xui/shell/display_order.h"
#include "xui/shell/text_layout.h"

namespace {

std::u32string shown(const std::vector<DrawnChar>& drawn)
{
    std::u32string s;
    for (const DrawnChar& d : drawn)
        s += d.shown;
    return s;
}

// Composition, order and joined forms, by the characters drawn left to
// right.
TEST(DisplayOrder, ComposedOrderedAndJoined)
{
    struct Case {
        const char* name;
        std::string in;
        std::u32string drawn;
    } cases[] = {
        {"Latin", "Caf\xc3\xa9 2", U"Café 2"},
        {"combining acute composed", "Cafe\xcc\x81", U"Café"},
        {"two marks composed in order", "o\xcc\x88\xcc\x84", U"\u022B"},
        {"Hangul jamo composed", "\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab", U"\uD55C"},
        {"Hebrew word", "\xd7\x9e\xd7\x93\xd7\xa4\xd7\xa1\xd7\xaa", U"תספדמ"},
        {"Hebrew in a Latin name", "HP \xd7\x9e\xd7\x93\xd7\xa4\xd7\xa1\xd7\xaa 2", U"HP 2 תספדמ"},
        {"Hebrew name with a Latin word", "\xd7\x90\xd7\x91 HP", U"HP בא"},
        // tah initial, alef final, beh initial, ain medial, teh marbuta
        // final, right to left.
        {"Arabic joined", "\xd8\xb7\xd8\xa7\xd8\xa8\xd8\xb9\xd8\xa9",
         U"\uFE94\uFECC\uFE91\uFE8E\uFEC3"},
        {"Arabic lam-alef ligature", "\xd9\x84\xd8\xa7", U"\uFEFB"},
        {"brackets mirrored right to left", "\xd7\x90(\xd7\x91", U"ב)א"},
        {"CJK", "a5-\xe6\x89\x93\xe5\x8d\xb0\xe6\x9c\xba", U"a5-打印机"},
        {"outside the BMP", "lp\xf0\x9f\x96\xa8x", U"lp\U0001F5A8x"},
        {"byte of no character", "a\xff" "b", U"a\uFFFDb"},
        {"empty", "", U""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(display_order(composed_text(c.in))), c.drawn) << c.name;
}

// Printable ASCII (taken without FriBidi) is drawn as typed, as FriBidi
// draws it inside a text that goes its way: the same text with a Latin
// letter of two bytes at its end.
TEST(DisplayOrder, AsciiAsTyped)
{
    std::string ascii;
    for (char c = 0x20; c < 0x7F; ++c)
        ascii += c;
    for (const std::string& text : {ascii, std::string("(HP) 4-[b]/2 <a>"), std::string("1 2")}) {
        std::vector<DrawnChar> plain = display_order(composed_text(text));
        std::vector<DrawnChar> bidi = display_order(composed_text(text + "\xc3\xa9"));
        ASSERT_EQ(plain.size(), text.size()) << text;
        ASSERT_EQ(bidi.size(), text.size() + 1) << text;
        for (size_t i = 0; i < text.size(); ++i) {
            EXPECT_EQ(plain[i].shown, char32_t(text[i])) << text << " at " << i;
            EXPECT_EQ(plain[i].index, i) << text;
            EXPECT_FALSE(plain[i].mark) << text;
            EXPECT_EQ(plain[i].shown, bidi[i].shown) << text << " at " << i;
            EXPECT_EQ(plain[i].typed, bidi[i].typed) << text << " at " << i;
            EXPECT_EQ(plain[i].index, bidi[i].index) << text << " at " << i;
        }
    }
}

// Each character drawn knows the character typed and its place; a mark that
// composition left is one.
TEST(DisplayOrder, TypedCharactersAndMarks)
{
    std::vector<DrawnChar> arabic = display_order(composed_text("\xd8\xb7\xd8\xa7"));
    ASSERT_EQ(arabic.size(), 2u);
    EXPECT_EQ(arabic[0].typed, U'\u0627');
    EXPECT_EQ(arabic[0].index, 1u);
    EXPECT_EQ(arabic[1].typed, U'\u0637');
    EXPECT_EQ(arabic[1].index, 0u);

    std::vector<DrawnChar> marked = display_order(composed_text("q\xcc\x81x"));
    ASSERT_EQ(marked.size(), 3u);
    EXPECT_FALSE(marked[0].mark);
    EXPECT_TRUE(marked[1].mark);
    EXPECT_EQ(marked[1].typed, U'\u0301');
}

// Font 0: ASCII, Latin-1 and Hebrew, 7 pixels; font 1: CJK, 12 pixels;
// font 2: Arabic letters and their joined forms, 9 pixels; font 3 only the
// Arabic letters (for the font without joined forms), 8 pixels.
class FakeFonts : public GlyphFonts {
public:
    bool joinedForms = true;
    bool arabic = true;
    int font_for(char32_t c) override
    {
        if (c < 0x100 || (c >= 0x5D0 && c <= 0x5EA))
            return 0;
        if (c >= 0x4E00 && c <= 0x9FFF)
            return 1;
        if (arabic && joinedForms && ((c >= 0x621 && c <= 0x64A) || (c >= 0xFE70 && c <= 0xFEFC)))
            return 2;
        if (arabic && !joinedForms && c >= 0x621 && c <= 0x64A)
            return 3;
        return -1;
    }
    int width(int font, char32_t) override { return font == 0 ? 7 : font == 1 ? 12 : font == 2 ? 9 : 8; }
};

std::string runs_of(const LaidOutText& laid)
{
    std::string out;
    for (const TextRun& r : laid.runs) {
        out += "[" + std::to_string(r.font) + ":";
        for (char32_t c : r.text)
            out += c < 0x80 ? std::string(1, char(c)) : "{" + std::to_string(unsigned(c)) + "}";
        out += "]";
    }
    return out;
}

TEST(TextLayout, FontsWrittenOutFormsAndCuts)
{
    struct Case {
        const char* name;
        std::string in;
        int maxWidth;
        bool joinedForms, arabic;
        std::string runs;
        int width;
    } cases[] = {
        {"Latin in the first font", "lpx", 0, true, true, "[0:lpx]", 21},
        {"CJK in its font", "a5-\xe6\x89\x93\xe5\x8d\xb0", 0, true, true,
         "[0:a5-][1:{25171}{21360}]", 3 * 7 + 2 * 12},
        {"outside the BMP written out", "lp\xf0\x9f\x96\xa8x", 0, true, true,
         "[0:lp<U+1F5A8>x]", 12 * 7},
        {"a mark composition leaves written out", "q\xcc\x81x", 0, true, true, "[0:q<U+0301>x]",
         10 * 7},
        {"a mark composed", "Cafe\xcc\x81", 0, true, true, "[0:Caf{233}]", 4 * 7},
        {"Arabic joined", "\xd8\xb7\xd8\xa7", 0, true, true, "[2:{65166}{65219}]", 18},
        {"Arabic letters where the font has no joined forms", "\xd8\xb7\xd8\xa7", 0, false, true,
         "[3:{1575}{1591}]", 16},
        {"Arabic that no font has, written out in the order drawn", "\xd8\xb7\xd8\xa7", 0, true,
         false, "[0:<U+0627><U+0637>]", 16 * 7},
        {"Hebrew right to left", "\xd7\x90\xd7\x91", 0, true, true, "[0:{1489}{1488}]", 14},
        {"cut as typed", "abcdef", 28, true, true, "[0:abcd]", 28},
        {"cut before a wide character that does not fit", "\xe6\x89\x93\xe5\x8d\xb0x", 30, true,
         true, "[1:{25171}{21360}]", 24},
        {"a written-out form is never cut", "lp\xf0\x9f\x96\xa8x", 35, true, true, "[0:lp]", 14},
        {"Hebrew cut keeps the first letters typed", "\xd7\x90\xd7\x91\xd7\x92", 14, true, true,
         "[0:{1489}{1488}]", 14},
        {"trailing blanks at the right", "ab  ", 0, true, true, "[0:ab  ]", 28},
        {"trailing blanks at the right of Hebrew", "\xd7\x90\xd7\x91  ", 0, true, true,
         "[0:{1489}{1488}  ]", 28},
        {"trailing blanks up to the width", "ab    ", 35, true, true, "[0:ab   ]", 35},
        {"blanks only", "   ", 0, true, true, "[0:   ]", 21},
        {"leading blanks at the left of Hebrew", " \xd7\x90\xd7\x91", 0, true, true,
         "[0: {1489}{1488}]", 21},
        {"leading blanks up to the width", "   ab", 14, true, true, "[0:  ]", 14},
        {"empty", "", 10, true, true, "", 0},
    };
    for (const Case& c : cases) {
        FakeFonts fonts;
        fonts.joinedForms = c.joinedForms;
        fonts.arabic = c.arabic;
        LaidOutText laid = lay_out_text(c.in, c.maxWidth, fonts);
        EXPECT_EQ(runs_of(laid), c.runs) << c.name;
        EXPECT_EQ(laid.width, c.width) << c.name;
    }
}

// Twin names: what should look the same lays out the same, what differs
// does not.
TEST(TextLayout, TwinNames)
{
    struct Case {
        const char* name;
        std::string a, b;
        bool same;
    } cases[] = {
        {"precomposed and combining acute", "Caf\xc3\xa9", "Cafe\xcc\x81", true},
        {"acute and spacing acute", "Cafe\xcc\x81", "Cafe\xc2\xb4", false},
        {"two Arabic names", "\xd8\xb7\xd8\xa7\xd8\xa8\xd8\xb9\xd8\xa9",
         "\xd9\x85\xd9\x83\xd8\xaa\xd8\xa8\xd8\xa9", false},
        {"Arabic and its joined forms typed", "\xd8\xb7\xd8\xa7\xd8\xa8\xd8\xb9\xd8\xa9",
         "\xef\xbb\x83\xef\xba\x8e\xef\xba\x91\xef\xbb\x8c\xef\xba\x94", true},
        {"emoji and another emoji", "lp\xf0\x9f\x96\xa8", "lp\xf0\x9f\x96\xb6", false},
        {"emoji and its written-out form typed", "lp\xf0\x9f\x96\xa8", "lp<U+1F5A8>", true},
        {"Hebrew and the same letters typed backwards", "\xd7\x90\xd7\x91", "\xd7\x91\xd7\x90",
         false},
        {"CJK and its JIS codes", "a5-\xe6\x89\x93", "a5-BG", false},
    };
    for (const Case& c : cases) {
        FakeFonts fonts;
        EXPECT_EQ(runs_of(lay_out_text(c.a, 0, fonts)) == runs_of(lay_out_text(c.b, 0, fonts)),
                  c.same)
            << c.name;
    }
}

}  // namespace
