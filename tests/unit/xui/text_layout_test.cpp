// Outside text as the X windows lay it out under UTF-8, without a display:
// composed, in the order of display with Arabic letters joined, each
// character in the first font that has it or written out, marks over their
// letters, and cut to a width between whole clusters as typed; what of it
// stands as typed and what is written out.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "xui/shell/display_order.h"
#include "xui/shell/screen_pieces.h"
#include "xui/shell/screen_text.h"
#include "xui/shell/text_layout.h"
#include "tests/unit/character_set.h"
#include "tests/unit/latin1_locale.h"

namespace {

// The UTF-8 text, as it came, laid out by the rule.
LaidOutText lay_out_utf8(const std::string& utf8, int max_width, GlyphFonts& fonts,
                         const ScreenRule& rule = {})
{
    return lay_out_text(screen_pieces(utf8.data(), utf8.size(), ScreenCoding::Utf8, rule),
                        max_width, fonts);
}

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
        {"Hebrew in a Latin name", "Lab \xd7\x9e\xd7\x93\xd7\xa4\xd7\xa1\xd7\xaa 2", U"Lab 2 תספדמ"},
        {"Hebrew name with a Latin word", "\xd7\x90\xd7\x91 Lab", U"Lab בא"},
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
    for (const std::string& text : {ascii, std::string("(Lab) 4-[b]/2 <a>"), std::string("1 2")}) {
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

// Font 0: ASCII, Latin-1, Hebrew, the combining acute and diaeresis and
// Thai letters with two of their vowel marks, 7 pixels each in a cell of
// their own (marks too, drawn where their base stands); font 1: CJK, 12
// pixels; font 2: Arabic letters and their joined forms, 9 pixels; font 3
// only the Arabic letters (for the font without joined forms), 8 pixels;
// font 4: Devanagari letters of 13 pixels and spacing vowel signs of 6, its
// marks without width, their ink at the origin (from 0 to 5), Thai marks
// and the Hebrew dagesh without width, drawn over what goes before them
// (ink from -7 to 0). The ellipsis only when asked for.
class FakeFonts : public GlyphFonts {
public:
    bool joinedForms = true;
    bool arabic = true;
    bool ellipsis = false;
    bool has(int font, char32_t c) override
    {
        switch (font) {
        case 0:
            return c < 0x100 || (c >= 0x5D0 && c <= 0x5EA) || c == 0x301 || c == 0x308 ||
                   (c >= 0xE01 && c <= 0xE2E) || (c >= 0xE40 && c <= 0xE46) || c == 0xE34 ||
                   c == 0xE35 || (ellipsis && c == 0x2026);
        case 1: return c >= 0x4E00 && c <= 0x9FFF;
        case 2:
            return arabic && joinedForms &&
                   ((c >= 0x621 && c <= 0x64A) || (c >= 0xFE70 && c <= 0xFEFC));
        case 3: return arabic && !joinedForms && c >= 0x621 && c <= 0x64A;
        case 4:
            return (c >= 0x900 && c <= 0x97F) || (c >= 0xE31 && c <= 0xE3A) ||
                   (c >= 0xE47 && c <= 0xE4E) || c == 0x5BC;
        default: return false;
        }
    }
    int font_for(char32_t c) override
    {
        for (int font = 0; font < 5; ++font)
            if (has(font, c))
                return font;
        return -1;
    }
    bool thai_mark(char32_t c) { return (c >= 0xE31 && c <= 0xE3A) || (c >= 0xE47 && c <= 0xE4E); }
    bool zero_width(char32_t c)
    {
        return (c >= 0x941 && c <= 0x94D && c != 0x949) || thai_mark(c) || c == 0x5BC;
    }
    int width(int font, char32_t c) override
    {
        switch (font) {
        case 0: return 7;
        case 1: return 12;
        case 2: return 9;
        case 3: return 8;
        default: return zero_width(c) ? 0 : c == 0x93F ? 6 : 13;
        }
    }
    GlyphInk ink(int font, char32_t c) override
    {
        if (font == 4 && (thai_mark(c) || c == 0x5BC))
            return GlyphInk{-7, 0};
        if (font == 4 && zero_width(c))
            return GlyphInk{0, 5};
        return GlyphInk{0, width(font, c)};
    }
};

// "[font:text]" per run: "[0*:...]" added, "[0@-7:...]" with an advance.
std::string runs_of(const LaidOutText& laid)
{
    std::string out;
    for (const TextRun& r : laid.runs) {
        out += "[" + std::to_string(r.font) + (r.added ? "*" : "");
        if (r.advance != kOwnAdvance)
            out += "@" + std::to_string(r.advance);
        out += ":";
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
         "[0:lp][0*:<U+1F5A8>][0:x]", 12 * 7},
        {"a mark composed", "Cafe\xcc\x81", 0, true, true, "[0:Caf{233}]", 4 * 7},
        {"Arabic joined", "\xd8\xb7\xd8\xa7", 0, true, true, "[2:{65166}{65219}]", 18},
        {"Arabic letters where the font has no joined forms", "\xd8\xb7\xd8\xa7", 0, false, true,
         "[3:{1575}{1591}]", 16},
        {"Arabic that no font has, written out in the order drawn", "\xd8\xb7\xd8\xa7", 0, true,
         false, "[0*:<U+0627><U+0637>]", 16 * 7},
        {"Hebrew right to left", "\xd7\x90\xd7\x91", 0, true, true, "[0:{1489}{1488}]", 14},
        {"what draws as nothing written out", "lp\xe2\x80\x8bx", 0, true, true,
         "[0:lp][0*:<U+200B>][0:x]", 11 * 7},
        {"its written-out form typed", "lp<U+200B>x", 0, true, true, "[0:lp<U+200B>x]", 11 * 7},
        {"a control written out", "a\x1b" "b", 0, true, true, "[0:a][0*:^[][0:b]", 4 * 7},
        {"a byte of no character written out", "a\xff" "b", 0, true, true, "[0:a][0*:\\xff][0:b]",
         6 * 7},
        {"right-to-left override written out in its place", "\xd7\x90\xe2\x80\xae\xd7\x91", 0,
         true, true, "[0:{1489}][0*:<U+202E>][0:{1488}]", 10 * 7},
        // Marks over their bases: a mark in a cell of its own where its base
        // stands, a mark without width centred over its base, a mark of a
        // font that draws it over what goes before after its base.
        {"combining acute over its letter", "q\xcc\x81x", 0, true, true,
         "[0@0:q][0@0:{769}][0@7: ][0:x]", 14},
        {"two marks over one letter", "q\xcc\x81\xcc\x88", 0, true, true,
         "[0@0:q][0@0:{769}][0@0:{776}][0@7: ]", 7},
        {"Thai vowel over its consonant", "\xe0\xb8\x81\xe0\xb8\xb5", 0, true, true,
         "[0@0:{3585}][0@0:{3637}][0@7: ]", 7},
        {"Thai mark of a font that draws it over what goes before",
         "\xe0\xb8\x81\xe0\xb9\x8c", 0, true, true, "[0@0:{3585}][0@7: ][4@0:{3660}]", 7},
        {"Devanagari vowel sign centred under its consonant", "\xe0\xa4\x95\xe0\xa5\x81", 0, true,
         true, "[4@0:{2325}][0@4: ][4@0:{2369}][0@9: ]", 13},
        {"Devanagari spacing vowel sign", "\xe0\xa4\x95\xe0\xa4\xbf", 0, true, true,
         "[4:{2325}{2367}]", 19},
        {"a mark without a letter over a blank", "\xcc\x81" "a", 0, true, true,
         "[0@0: ][0@0:{769}][0@7: ][0:a]", 14},
        {"a mark over a form written out at its end", "\xf0\x9f\x96\xa8\xcc\x81", 0, true, true,
         "[0*:<U+1F5A8>][0@0:{769}]", 9 * 7},
        {"a mark no font has written out", "a\xd2\x89", 0, true, true, "[0:a][0*:<U+0489>]",
         9 * 7},
        {"a Hebrew mark after its letter, right to left", "\xd7\x91\xd6\xbc\xd7\x90", 0, true,
         true, "[0:{1488}][0@0:{1489}][0@7: ][4@0:{1468}]", 14},
        // Cuts: whole clusters, the cut mark in the last pixels.
        {"cut as typed, with the mark", "abcdef", 28, true, true, "[0:abc][0*:>]", 28},
        {"not cut: as wide as the width", "abcd", 28, true, true, "[0:abcd]", 28},
        {"padded to the width", "ab", 28, true, true, "[0:ab  ]", 28},
        {"cut before a wide character that does not fit", "\xe6\x89\x93\xe5\x8d\xb0x", 30, true,
         true, "[1:{25171}][0: ][0@4: ][0*:>]", 30},
        {"a written-out form is never cut", "lp\xf0\x9f\x96\xa8x", 35, true, true,
         "[0:lp  ][0*:>]", 35},
        {"Hebrew cut keeps the first letters typed", "\xd7\x90\xd7\x91\xd7\x92", 14, true, true,
         "[0:{1488}][0*:>]", 14},
        {"a Thai letter keeps its mark", "\xe0\xb8\x81\xe0\xb8\xb5\xe0\xb8\x81\xe0\xb8\xb5", 7,
         true, true, "[0*:>]", 7},
        {"cut after a letter with its mark",
         "\xe0\xb8\x81\xe0\xb8\xb5\xe0\xb8\x81\xe0\xb8\xb5\xe0\xb8\x81", 14, true, true,
         "[0@0:{3585}][0@0:{3637}][0@7: ][0*:>]", 14},
        // What no font has is cut between its written-out forms, as much of
        // it as fits shown.
        {"a flag no font has cut between its letters", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaax", 77,
         true, true, "[0*:<U+1F1E9>][0: ][0*:>]", 77},
        // A letter whose marks no font has, a syllable of a script no font
        // has: as much of their beginning as fits, cut between the forms,
        // or inside the first one where no form fits whole.
        {"Khmer written out, cut between its forms",
         "\xe1\x9e\x98\xe1\x9f\x89\xe1\x9e\xb6\xe1\x9e\x9f", 147, true, true,
         "[0*:<U+1798><U+17C9>][0:    ][0*:>]", 147},
        {"a Tibetan stack cut between its forms", "\xe0\xbd\xa6\xe0\xbe\x92\xe0\xbe\xb2", 147,
         true, true, "[0*:<U+0F66><U+0F92>][0:    ][0*:>]", 147},
        {"a letter with marks no font has cut between them",
         "e\xe1\xaa\xb0\xe1\xaa\xb1\xe1\xaa\xb2", 147, true, true,
         "[0:e][0*:<U+1AB0><U+1AB1>][0:   ][0*:>]", 147},
        {"after a whole letter, the next one's forms that fit",
         "ab\xe0\xbd\xa6\xe0\xbe\x92\xe0\xbe\xb2", 147, true, true,
         "[0:ab][0*:<U+0F66><U+0F92>][0:  ][0*:>]", 147},
        {"a form too wide cut inside", "\xe0\xbd\xa6\xe0\xbe\x92", 38, true, true,
         "[0*:<U+0][0@3: ][0*:>]", 38},
        {"at most three of its digits", "\xe0\xbd\xa6\xe0\xbe\x92", 56, true, true,
         "[0*:<U+0F6][0: ][0*:>]", 56},
        {"a consonant keeps its spacing vowel sign", "\xe0\xa4\x95\xe0\xa4\xbf\xe0\xa4\x95", 20,
         true, true, "[0: ][0@6: ][0*:>]", 20},
        {"trailing blanks at the right", "ab  ", 0, true, true, "[0:ab  ]", 28},
        {"trailing blanks at the right of Hebrew", "\xd7\x90\xd7\x91  ", 0, true, true,
         "[0:{1489}{1488}  ]", 28},
        {"trailing blanks up to the width", "ab    ", 35, true, true, "[0:ab   ]", 35},
        {"blanks before a cut left out", "abc   def", 42, true, true, "[0:abc  ][0*:>]", 42},
        // Kept, they would stand left of the letters in right-to-left order.
        {"blanks before a cut of Hebrew left out", "\xd7\x90\xd7\x91   \xd7\x92\xd7\x93", 42,
         true, true, "[0:{1489}{1488}   ][0*:>]", 42},
        {"blanks only", "   ", 0, true, true, "[0:   ]", 21},
        {"leading blanks at the left of Hebrew", " \xd7\x90\xd7\x91", 0, true, true,
         "[0: {1489}{1488}]", 21},
        {"leading blanks up to the width", "   ab", 14, true, true, "[0: ][0*:>]", 14},
        {"empty", "", 10, true, true, "[0: ][0@3: ]", 10},
    };
    for (const Case& c : cases) {
        FakeFonts fonts;
        fonts.joinedForms = c.joinedForms;
        fonts.arabic = c.arabic;
        LaidOutText laid = lay_out_utf8(c.in, c.maxWidth, fonts);
        EXPECT_EQ(runs_of(laid), c.runs) << c.name;
        EXPECT_EQ(laid.width, c.width) << c.name;
        // The runs add up to the width; the pen only moves forward.
        int sum = 0;
        for (const TextRun& r : laid.runs) {
            EXPECT_TRUE(r.advance == kOwnAdvance || r.advance >= 0) << c.name;
            for (char32_t ch : r.text)
                sum += r.advance != kOwnAdvance ? r.advance : fonts.width(r.font, ch);
        }
        EXPECT_EQ(sum, laid.width) << c.name;
        EXPECT_EQ(laid.cut, c.runs.find("*:>]") != std::string::npos) << c.name;
    }
}

// The mark of a cut is the ellipsis where a font has it.
TEST(TextLayout, CutMarkIsTheEllipsis)
{
    FakeFonts fonts;
    fonts.ellipsis = true;
    LaidOutText laid = lay_out_utf8("abcdef", 28, fonts);
    EXPECT_EQ(runs_of(laid), "[0:abc][0*:{8230}]");
}

// Twin names: what should look the same lays out the same, what differs
// does not (a cut to the width in the name's column, also twins that
// differ after it: the mark of the cut tells a cut name from one that ends
// there).
TEST(TextLayout, TwinNames)
{
    std::string longName(255, 'x');
    struct Case {
        const char* name;
        std::string a, b;
        int maxWidth;
        bool same;
    } cases[] = {
        {"precomposed and combining acute", "Caf\xc3\xa9", "Cafe\xcc\x81", 0, true},
        {"acute and spacing acute", "Cafe\xcc\x81", "Cafe\xc2\xb4", 0, false},
        {"two Arabic names", "\xd8\xb7\xd8\xa7\xd8\xa8\xd8\xb9\xd8\xa9",
         "\xd9\x85\xd9\x83\xd8\xaa\xd8\xa8\xd8\xa9", 0, false},
        {"Arabic and its joined forms typed", "\xd8\xb7\xd8\xa7\xd8\xa8\xd8\xb9\xd8\xa9",
         "\xef\xbb\x83\xef\xba\x8e\xef\xba\x91\xef\xbb\x8c\xef\xba\x94", 0, true},
        {"emoji and another emoji", "lp\xf0\x9f\x96\xa8", "lp\xf0\x9f\x96\xb6", 0, false},
        {"emoji and its written-out form typed", "lp\xf0\x9f\x96\xa8", "lp<U+1F5A8>", 0, false},
        {"override and its written-out form typed", "lp\xe2\x80\xae" "gnp.exe",
         "lp<U+202E>gnp.exe", 0, false},
        {"bytes and their written-out forms typed", "lq\xff\xfex", "lq\\xff\\xfex", 0, false},
        {"escape and its written-out form typed", "Bad\x1bName", "Bad^[Name", 0, false},
        {"Hebrew and the same letters typed backwards", "\xd7\x90\xd7\x91", "\xd7\x91\xd7\x90",
         0, false},
        {"CJK and its JIS codes", "a5-\xe6\x89\x93", "a5-BG", 0, false},
        {"Thai with and without its last mark",
         "\xe0\xb9\x80\xe0\xb8\x84\xe0\xb8\xa3\xe0\xb8\xb7\xe0\xb9\x88\xe0\xb8\xad\xe0\xb8\x87"
         "\xe0\xb8\x9e\xe0\xb8\xb4\xe0\xb8\xa1\xe0\xb8\x9e\xe0\xb9\x8c",
         "\xe0\xb9\x80\xe0\xb8\x84\xe0\xb8\xa3\xe0\xb8\xb7\xe0\xb9\x88\xe0\xb8\xad\xe0\xb8\x87"
         "\xe0\xb8\x9e\xe0\xb8\xb4\xe0\xb8\xa1\xe0\xb8\x9e",
         147, false},
        {"Devanagari with and without a vowel sign",
         "\xe0\xa4\xae\xe0\xa5\x81\xe0\xa4\xa6\xe0\xa5\x8d\xe0\xa4\xb0\xe0\xa4\x95",
         "\xe0\xa4\xae\xe0\xa4\xa6\xe0\xa5\x8d\xe0\xa4\xb0\xe0\xa4\x95", 147, false},
        {"a long name and the beginning that fits", longName, std::string(21, 'x'), 147, false},
        {"a long name and its beginning with a typed ellipsis", longName,
         std::string(20, 'x') + "\xe2\x80\xa6", 147, false},
        {"a long name and its beginning with a typed mark", longName, std::string(20, 'x') + ">",
         147, false},
        {"two long names that differ after the cut: both cut alike", longName + "a",
         longName + "b", 147, true},
        // Under the name rule (the rows, the dialogs).
        {"no-break space and blank", "lp\xc2\xa0" "1", "lp 1", 0, false},
        {"en space and blank", "lp\xe2\x80\x82" "1", "lp 1", 0, false},
        {"Braille blank and blank", "lp\xe2\xa0\x80" "1", "lp 1", 0, false},
        {"a trailing blank and none", "lp1 ", "lp1", 147, false},
        {"acute and grave, grave and acute", "e\xcc\x81\xcc\x80", "e\xcc\x80\xcc\x81", 0,
         false},
        {"a doubled acute and one", "e\xcc\x81\xcc\x81", "e\xcc\x81", 0, false},
        {"marks out of order and in order", "e\xcc\x81\xcc\xa3", "e\xcc\xa3\xcc\x81", 0,
         false},
        {"a composed letter with a mark and its twin", "\xc3\xa9\xcc\x80", "\xc3\xa8\xcc\x81",
         0, false},
        {"Khmer words cut alike", "\xe1\x9e\x98\xe1\x9f\x89\xe1\x9e\xb6\xe1\x9e\x9f",
         "\xe1\x9e\x9f\xe1\x9f\x89\xe1\x9e\xb6\xe1\x9e\x98", 147, false},
    };
    ScreenRule name;
    name.name = true;
    for (const Case& c : cases) {
        FakeFonts fonts;
        fonts.ellipsis = c.name[0] == 'a' && c.name[2] == 'l';
        EXPECT_EQ(runs_of(lay_out_utf8(c.a, c.maxWidth, fonts, name)) ==
                      runs_of(lay_out_utf8(c.b, c.maxWidth, fonts, name)),
                  c.same)
            << c.name;
    }
    // Without the rule blank look-alikes and stacked marks stand.
    FakeFonts fonts;
    EXPECT_EQ(runs_of(lay_out_utf8("lp\xc2\xa0" "1", 0, fonts)), "[0:lp{160}1]");
    EXPECT_EQ(runs_of(lay_out_utf8("lp\xc2\xa0" "1", 0, fonts, name)), "[0:lp][0*:<U+00A0>][0:1]");
    EXPECT_EQ(runs_of(lay_out_utf8("lp1 ", 0, fonts, name)), "[0:lp1][0*:<U+0020>]");
}

// The text as the rule gives it: "_" before a written-out piece.
std::string marked(const std::string& in, ScreenCoding coding, const ScreenRule& rule = {})
{
    std::string shown;
    for (const ScreenPiece& p : screen_pieces(in.data(), in.size(), coding, rule))
        shown += (p.writtenOut ? "_" : "") + p.text;
    return shown;
}

// The window's rule for outside text: what stands as typed, what is
// written out, each form a piece of its own.
TEST(ScreenPieces, StandingAndWrittenOut)
{
    struct Case {
        const char* name;
        std::string in;
        std::string eightBit;  // "_" before a written-out piece
        std::string utf8;
    } cases[] = {
        {"plain", "Hall 2", "Hall 2", "Hall 2"},
        {"Latin-1 name", "B\xfcro", "B\xfcro", "B_\\xfcro"},
        {"UTF-8 name", "B\xc3\xbcro", "B\xc3\xbcro", "B\xc3\xbcro"},
        {"escape, carriage return, DEL", "a\x1b[2Jb\r\x7f", "a_^[[2Jb_^M_^?", "a_^[[2Jb_^M_^?"},
        {"line feed and tab", "a\nb\tc", "a_^Jb_^Ic", "a_^Jb_^Ic"},
        {"unit separator", "a\x1f" "b", "a_^_b", "a_^_b"},
        {"C1 byte", "x\x9by", "x_\\x9by", "x_\\x9by"},
        {"C1 in UTF-8", "\xc2\x9b" "1m", "\xc2_\\x9b1m", "_<U+009B>1m"},
        {"no-break space", "\xc2\xa0", "\xc2\xa0", "\xc2\xa0"},
        {"right-to-left override", "a\xe2\x80\xae" "b", "a\xe2_\\x80\xae" "b", "a_<U+202E>b"},
        {"zero-width space", "lp\xe2\x80\x8bx", "lp\xe2_\\x80_\\x8bx", "lp_<U+200B>x"},
        {"zero-width joiner", "a\xe2\x80\x8d" "b", "a\xe2_\\x80_\\x8d" "b", "a_<U+200D>b"},
        {"byte-order mark", "a\xef\xbb\xbf" "b", "a\xef\xbb\xbf" "b", "a_<U+FEFF>b"},
        {"variation selector 16", "a\xef\xb8\x8f" "b", "a\xef\xb8_\\x8f" "b", "a_<U+FE0F>b"},
        {"tag letter A", "a\xf3\xa0\x81\x81" "b", "a\xf3\xa0_\\x81_\\x81" "b", "a_<U+E0041>b"},
        {"soft hyphen", "a\xc2\xad" "b", "a\xc2\xad" "b", "a_<U+00AD>b"},
        {"line separator", "a\xe2\x80\xa8" "b", "a\xe2_\\x80\xa8" "b", "a_<U+2028>b"},
        {"paragraph separator", "a\xe2\x80\xa9" "b", "a\xe2_\\x80\xa9" "b", "a_<U+2029>b"},
        {"first and last C1 control", "\xc2\x80\xc2\x9f", "\xc2_\\x80\xc2_\\x9f",
         "_<U+0080>_<U+009F>"},
        {"hair space", "a\xe2\x80\x8a" "b", "a\xe2_\\x80_\\x8a" "b", "a\xe2\x80\x8a" "b"},
        {"Thai marks stand", "\xe0\xb8\x81\xe0\xb8\xb5", "\xe0\xb8_\\x81\xe0\xb8\xb5",
         "\xe0\xb8\x81\xe0\xb8\xb5"},
        {"four-byte character", "\xf0\x9f\x98\x80", "\xf0_\\x9f_\\x98_\\x80", "\xf0\x9f\x98\x80"},
        {"overlong form", "\xc0\x80", "\xc0_\\x80", "_\\xc0_\\x80"},
        {"overlong form of two bytes", "\xc1\xbf", "\xc1\xbf", "_\\xc1_\\xbf"},
        {"overlong form of three bytes", "\xe0\x9f\xbf", "\xe0_\\x9f\xbf", "_\\xe0_\\x9f_\\xbf"},
        {"first of three bytes", "\xe0\xa0\x80", "\xe0\xa0_\\x80", "\xe0\xa0\x80"},
        {"overlong form of four bytes", "\xf0\x8f\xbf\xbf", "\xf0_\\x8f\xbf\xbf",
         "_\\xf0_\\x8f_\\xbf_\\xbf"},
        {"first of four bytes", "\xf0\x90\x80\x80", "\xf0_\\x90_\\x80_\\x80", "\xf0\x90\x80\x80"},
        {"last code point", "\xf4\x8f\xbf\xbf", "\xf4_\\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        {"past the last code point", "\xf4\x90\x80\x80", "\xf4_\\x90_\\x80_\\x80",
         "_\\xf4_\\x90_\\x80_\\x80"},
        {"lead byte F5", "\xf5\x80\x80\x80", "\xf5_\\x80_\\x80_\\x80", "_\\xf5_\\x80_\\x80_\\x80"},
        {"lead byte F7", "\xf7\xbf\xbf\xbf", "\xf7\xbf\xbf\xbf", "_\\xf7_\\xbf_\\xbf_\\xbf"},
        {"lead byte F8", "\xf8\x90\x80\x80", "\xf8_\\x90_\\x80_\\x80", "_\\xf8_\\x90_\\x80_\\x80"},
        {"surrogate", "\xed\xa0\x80", "\xed\xa0_\\x80", "_\\xed_\\xa0_\\x80"},
        {"last surrogate", "\xed\xbf\xbf", "\xed\xbf\xbf", "_\\xed_\\xbf_\\xbf"},
        {"around the surrogates", "\xed\x9f\xbf\xee\x80\x80", "\xed_\\x9f\xbf\xee_\\x80_\\x80",
         "\xed\x9f\xbf\xee\x80\x80"},
        {"sequence cut short", "a\xe2\x80", "a\xe2_\\x80", "a_\\xe2_\\x80"},
        {"a lead byte for a continuation", "\xc3\xc3\xbc", "\xc3\xc3\xbc", "_\\xc3\xc3\xbc"},
        {"replacement character typed", "\xef\xbf\xbd", "\xef\xbf\xbd", "\xef\xbf\xbd"},
        {"typed forms stand", "<U+202E>^[\\xff", "<U+202E>^[\\xff", "<U+202E>^[\\xff"},
    };
    for (const Case& c : cases)
        for (ScreenCoding coding : {ScreenCoding::Latin1, ScreenCoding::Utf8}) {
            bool utf8 = coding == ScreenCoding::Utf8;
            EXPECT_EQ(marked(c.in, coding), utf8 ? c.utf8 : c.eightBit)
                << c.name << (utf8 ? " UTF-8" : " 8-bit");
        }
    ScreenRule lines;
    lines.keep = "\n\t";
    EXPECT_EQ(screen_joined("a\nb\tc\r", 6, ScreenCoding::Utf8, lines), "a\nb\tc^M");
    lines.keep = "\n";
    EXPECT_EQ(screen_joined("a\0b", 3, ScreenCoding::Utf8, lines), "a^@b");
}

// Names in a list (the rows, the selection dialogs): what draws as a blank
// but is none, the trailing blanks and stacked marks that would draw as
// another name's are written out as well; elsewhere they stand.
TEST(ScreenPieces, NameRule)
{
    constexpr ScreenCoding utf8 = ScreenCoding::Utf8, latin1 = ScreenCoding::Latin1;
    struct Case {
        const char* name;
        ScreenCoding coding;
        std::string in;
        std::string shown;  // "_" before a written-out piece
    } cases[] = {
        {"plain", utf8, "lp 1", "lp 1"},
        {"trailing blanks", utf8, "lp1  ", "lp1_<U+0020>_<U+0020>"},
        {"blanks only", utf8, " ", "_<U+0020>"},
        {"no-break space", utf8, "lp\xc2\xa0" "1", "lp_<U+00A0>1"},
        {"en space", utf8, "lp\xe2\x80\x82" "1", "lp_<U+2002>1"},
        {"Braille blank", utf8, "lp\xe2\xa0\x80" "1", "lp_<U+2800>1"},
        {"ideographic space", utf8, "\xe3\x80\x80", "_<U+3000>"},
        {"a mark on its letter", utf8, "e\xcc\x81", "e\xcc\x81"},
        {"marks of two classes in order", utf8, "e\xcc\xa3\xcc\x81", "e\xcc\xa3\xcc\x81"},
        {"marks out of order", utf8, "e\xcc\x81\xcc\xa3", "e\xcc\x81_<U+0323>"},
        {"a second mark of one class", utf8, "e\xcc\x81\xcc\x80", "e\xcc\x81_<U+0300>"},
        {"its twin", utf8, "e\xcc\x80\xcc\x81", "e\xcc\x80_<U+0301>"},
        {"a mark twice", utf8, "e\xcc\x81\xcc\x81", "e\xcc\x81_<U+0301>"},
        {"a composed letter's mark again", utf8, "\xc3\xa9\xcc\x81", "\xc3\xa9_<U+0301>"},
        {"a composed letter and a mark of its class", utf8, "\xc3\xa9\xcc\x80",
         "\xc3\xa9_<U+0300>"},
        {"a letter composed of two marks", utf8, "\xe1\xba\xbf", "\xe1\xba\xbf"},
        {"every mark after one written out", utf8, "e\xcc\x81\xcc\x80\xcd\x85",
         "e\xcc\x81_<U+0300>_<U+0345>"},
        {"marks of the next letter", utf8, "e\xcc\x81" "a\xcc\x81", "e\xcc\x81" "a\xcc\x81"},
        {"a Thai vowel twice", utf8, "\xe0\xb8\x81\xe0\xb8\xb5\xe0\xb8\xb5",
         "\xe0\xb8\x81\xe0\xb8\xb5_<U+0E35>"},
        {"Thai vowel and tone mark", utf8, "\xe0\xb8\x81\xe0\xb8\xb5\xe0\xb9\x88",
         "\xe0\xb8\x81\xe0\xb8\xb5\xe0\xb9\x88"},
        {"Devanagari vowel sign and anusvara", utf8, "\xe0\xa4\x95\xe0\xa5\x87\xe0\xa4\x82",
         "\xe0\xa4\x95\xe0\xa5\x87\xe0\xa4\x82"},
        {"Latin-1 trailing blank", latin1, "B\xfcro ", "B\xfcro_\\x20"},
        {"Latin-1 no-break space", latin1, "lp\xa0" "1", "lp_\\xa01"},
    };
    ScreenRule name;
    name.name = true;
    for (const Case& c : cases)
        EXPECT_EQ(marked(c.in, c.coding, name), c.shown) << c.name;
    // Without the rule they stand.
    EXPECT_EQ(marked("lp\xc2\xa0" "1 ", utf8), "lp\xc2\xa0" "1 ");
    EXPECT_EQ(marked("e\xcc\x81\xcc\x80", utf8), "e\xcc\x81\xcc\x80");
    EXPECT_EQ(marked("lp\xa0 ", latin1), "lp\xa0 ");
}

// A window title has no look of its own: what the rows write out is its
// bytes there, and a typed backslash is doubled, so that a name typed as a
// written-out form never passes for the name holding the character. A
// line of a window keeps to its line.
TEST(ScreenText, TitlesAndLines)
{
    const char* latin1 = Latin1Locale::name();
    ASSERT_NE(latin1, nullptr);
    struct Case {
        const char* locale;
        std::string name, title;
    } cases[] = {
        {"C.UTF-8", "B\xc3\xbc" "ro-Dr\xc3\xbc" "cker", "B\xc3\xbc" "ro-Dr\xc3\xbc" "cker"},
        {"C.UTF-8", "lp\xe2\x80\x8bx", "lp\\xe2\\x80\\x8bx"},
        {"C.UTF-8", "lp<U+200B>x", "lp<U+200B>x"},
        {"C.UTF-8", "lp\x1bx", "lp\\x1bx"},
        {"C.UTF-8", "lp^[x", "lp^[x"},
        {"C.UTF-8", "lp\\x1bx", "lp\\\\x1bx"},
        {"C.UTF-8", "a\xe2\x80\xaegnp.exe", "a\\xe2\\x80\\xaegnp.exe"},
        {"C.UTF-8", "a<U+202E>gnp.exe", "a<U+202E>gnp.exe"},
        {"C.UTF-8", "lp\xc2\xa0" "1", "lp\\xc2\\xa01"},
        {"C.UTF-8", "lp1 ", "lp1\\x20"},
        {"C.UTF-8", "lp\n1", "lp\\x0a1"},
        {"C", "B\xfc" "ro", "B\xfc" "ro"},
        {"C", "lp\xa0" "1 ", "lp\\xa01\\x20"},
        {"C", "lp\x9b", "lp\\x9b"},
        {"latin1", "B\xfc" "ro\x1b", "B\xfc" "ro\\x1b"},
        // Letters whose second byte is "\" stand whole: no backslash is
        // added after them; one typed after them is doubled.
        {"big5", "\xb3\x5c\xa5\x5c\xbb\x5c", "\xb3\x5c\xa5\x5c\xbb\x5c"},
        {"big5", "\xb3\x5c\\x1b", "\xb3\x5c\\\\x1b"},
        {"gbk", "\x81\x5cx", "\x81\x5cx"},
        {"sjis", "\x95\x5c" "x1b", "\x95\x5c" "x1b"},
    };
    const std::map<std::string, const char*> made = {
        {"latin1", latin1},
        {"big5", CompiledLocales::make("zh_TW.BIG5", "zh_TW", "BIG5")},
        {"gbk", CompiledLocales::make("zh_CN.GBK", "zh_CN", "GBK")},
        {"sjis", CompiledLocales::make("ja_JP.SHIFT_JIS", "ja_JP", "SHIFT_JIS")}};
    for (const Case& c : cases) {
        auto compiled = made.find(c.locale);
        if (compiled != made.end())
            ASSERT_NE(compiled->second, nullptr) << c.locale;
        CharacterSet set(compiled != made.end() ? compiled->second : c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        EXPECT_EQ(screen_title(OutsideText(c.name)), c.title) << c.locale << " " << c.name;
    }
    CharacterSet set("C.UTF-8");
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(screen_line(OutsideText("Paper jam\nTray 2\tnow")), "Paper jam^JTray 2^Inow");
    EXPECT_EQ(screen_text("Paper jam\nTray 2"), "Paper jam\nTray 2");
}

// The locale's own character set (KOI8-R, EUC-JP): every character it has
// stands, its code point known; what the rule writes out is written by its
// code point; a byte of no character as itself. The typed pieces in UTF-8.
TEST(ScreenPieces, LocaleCharacterSets)
{
    struct Case {
        const char* locale;
        const char* source;
        const char* charmap;
        std::string in;
        std::string shown;  // "_" before a written-out piece
        std::string utf8;   // the typed text in UTF-8
    } cases[] = {
        {"ru_RU.KOI8-R", "ru_RU", "KOI8-R", "\xf0\xd2\xc9\xce\xd4\xc5\xd2",
         "\xf0\xd2\xc9\xce\xd4\xc5\xd2", "Принтер"},
        {"ru_RU.KOI8-R", "ru_RU", "KOI8-R", "a\x80\x9b" "b", "a\x80\x9b" "b", "a─⌡b"},
        {"ru_RU.KOI8-R", "ru_RU", "KOI8-R", "a\x9a" "b\x1b", "a_<U+00A0>b_^[", "ab"},
        {"ja_JP.EUC-JP", "ja_JP", "EUC-JP", "\xb0\xf5\xba\xfe\xb5\xa1", "\xb0\xf5\xba\xfe\xb5\xa1",
         "印刷機"},
        {"ja_JP.EUC-JP", "ja_JP", "EUC-JP", "\x8e\xb1\x8f\xb0\xa1", "\x8e\xb1\x8f\xb0\xa1", "ｱ丂"},
        {"ja_JP.EUC-JP", "ja_JP", "EUC-JP", "a\xa1\xa1" "b  ", "a_<U+3000>b_<U+0020>_<U+0020>", "ab"},
        {"ja_JP.EUC-JP", "ja_JP", "EUC-JP", "a\x80\xb0" "b", "a_<U+0080>_\\xb0b", "ab"},
    };
    ScreenRule name;
    name.name = true;
    for (const Case& c : cases) {
        ASSERT_NE(CompiledLocales::make(c.locale, c.source, c.charmap), nullptr) << c.locale;
        CharacterSet set(c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        EXPECT_EQ(screen_coding(), ScreenCoding::Locale) << c.locale;
        EXPECT_EQ(marked(c.in, ScreenCoding::Locale, name), c.shown) << c.locale << " " << c.in;
        std::string utf8;
        for (const ScreenPiece& p :
             screen_pieces(c.in.data(), c.in.size(), ScreenCoding::Locale, name))
            if (!p.writtenOut)
                utf8 += typed_utf8(p.text, ScreenCoding::Locale);
        EXPECT_EQ(utf8, c.utf8) << c.locale << " " << c.in;
    }
    for (const char* locale : {"C", "C.UTF-8"}) {
        CharacterSet set(locale);
        EXPECT_EQ(screen_coding(), *locale == 'C' && locale[1] == '\0' ? ScreenCoding::Latin1
                                                                        : ScreenCoding::Utf8);
    }
    ASSERT_NE(Latin1Locale::name(), nullptr);
    CharacterSet latin1(Latin1Locale::name());
    EXPECT_EQ(screen_coding(), ScreenCoding::Latin1);
    EXPECT_EQ(typed_utf8("B\xfcro", ScreenCoding::Latin1), "B\xc3\xbcro");
}

// Grapheme clusters: what a cut keeps together.
TEST(DisplayOrder, GraphemeClusters)
{
    struct Case {
        const char* name;
        std::string in;
        std::vector<size_t> clusters;
    } cases[] = {
        {"ASCII", "ab c", {0, 1, 2, 3}},
        {"letter and marks", "q\xcc\x81\xcc\x88x", {0, 0, 0, 1}},
        {"Thai", "\xe0\xb8\x81\xe0\xb8\xb5\xe0\xb9\x88\xe0\xb8\x81", {0, 0, 0, 1}},
        {"flag", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa" "a", {0, 0, 1}},
        {"spacing vowel sign", "\xe0\xa4\x95\xe0\xa4\xbf\xe0\xa4\x95", {0, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grapheme_clusters(composed_text(c.in)), c.clusters) << c.name;
}

}  // namespace
