// Outside text laid out for a window. With fonts to ask: in display order
// (display_order.h), each character in the first font that has it, a
// non-spacing mark drawn over its base without advancing (in its base's
// font when that has it), and written out ("<U+1F5A8>", in the first font)
// where no font has the character or where the window's rule writes it out
// (screen_pieces.h); cut to a width in pixels between whole grapheme
// clusters as typed. Without fonts to ask: by the locale's character cells.
// What the window adds to a text (written-out forms, the mark of a cut) is
// flagged, so that it is drawn apart from typed text. The fonts are asked
// through GlyphFonts, so that the layout needs no display.
#pragma once

#include <climits>
#include <string>
#include <vector>

#include "xui/shell/screen_pieces.h"

// Where a glyph's ink lies from its origin, in pixels (the font's left and
// right bearing).
struct GlyphInk {
    int left = 0, right = 0;
};

// The fonts a text is drawn with, in order of preference; font 0 draws the
// written-out forms and the moves of the pen (it has ASCII).
class GlyphFonts {
public:
    virtual ~GlyphFonts() = default;
    // The first font that has the character, or -1 when none has it.
    virtual int font_for(char32_t c) = 0;
    // Whether the font has the character.
    virtual bool has(int font, char32_t c) = 0;
    // The width of the character in the font (how far it moves the pen).
    virtual int width(int font, char32_t c) = 0;
    virtual GlyphInk ink(int font, char32_t c) = 0;
};

constexpr int kOwnAdvance = INT_MIN;

// A run of characters drawn with one font. A run with an advance is one
// character after which the pen moves by advance pixels, whatever its
// width (0 for a mark drawn over its base; a blank with an advance only
// moves the pen, also back).
struct TextRun {
    int font = 0;
    std::u32string text;
    bool added = false;  // written out or the mark of a cut: not typed
    int advance = kOwnAdvance;
};

struct LaidOutText {
    std::vector<TextRun> runs;  // left to right
    int width = 0;              // in pixels
    bool cut = false;
};

// The text laid out: its pieces (screen_pieces.h; the typed ones in UTF-8,
// typed_utf8). With max_width above 0 it takes exactly max_width pixels:
// the longest beginning of whole clusters as typed that fits, and when the
// text had to be cut the cut mark ("…", or ">" when no font has it) in the
// last pixels; padded with blanks and a move of the pen. A cluster that
// does not fit whole shows the characters of its beginning that fit where
// the next of them is written out (a letter whose marks no font has, a
// syllable of a script no font has), and a written-out form alone too wide
// its first characters: a cut shows what fits of the text's beginning.
// Leading and trailing blanks stand at the left and the right end (as
// padding), whatever the text's direction.
LaidOutText lay_out_text(const std::vector<ScreenPiece>& pieces, int max_width,
                         GlyphFonts& fonts);

// The text laid out by the locale's character cells (under C and ISO
// 8859-1, or a widget font that is no core font: the widget's font draws
// the locale's characters, each in its cells): its pieces by the rule, and
// with columns above 0 the longest beginning of whole characters and
// written-out forms that fits in columns, the cut mark ">" in the last cell
// when the text had to be cut, padded with blanks to columns.
std::vector<ScreenPiece> lay_out_cells(const std::string& text, int columns,
                                       const ScreenRule& rule = {});
// The cells a text takes under the locale (ScreenColumns).
int text_cells(const std::string& text);

// The written-out form of a character that no font has: "<U+1F5A8>".
std::u32string written_out(char32_t c);
