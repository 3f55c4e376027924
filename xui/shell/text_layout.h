// Outside text laid out for a window (UTF-8 locales): in display order
// (display_order.h), each character in the first font that has it, and
// written out ("<U+1F5A8>", in the first font) where no font has it or where
// it is a combining mark composition left on its own, so that two texts
// never draw the same; cut to a width in pixels as typed. The fonts are
// asked through GlyphFonts, so that the layout needs no display.
#pragma once

#include <string>
#include <vector>

// The fonts a text is drawn with, in order of preference; font 0 draws the
// written-out forms (it has ASCII).
class GlyphFonts {
public:
    virtual ~GlyphFonts() = default;
    // The first font that has the character, or -1 when none has it.
    virtual int font_for(char32_t c) = 0;
    // The width of the character in the font, in pixels.
    virtual int width(int font, char32_t c) = 0;
};

// A run of characters drawn with one font.
struct TextRun {
    int font = 0;
    std::u32string text;
};

struct LaidOutText {
    std::vector<TextRun> runs;  // left to right
    int width = 0;              // in pixels
};

// The text (UTF-8, already made visible: runtime/visible.h) laid out; with
// max_width above 0, the longest beginning of the text as typed whose
// drawing fits in max_width pixels. Leading and trailing blanks stand at
// the left and the right end (as padding), whatever the text's direction.
LaidOutText lay_out_text(const std::string& utf8, int max_width, GlyphFonts& fonts);

// The written-out form of a character: "<U+0301>".
std::u32string written_out(char32_t c);
