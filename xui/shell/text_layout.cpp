// lay_out_text: fonts, written-out forms and the cut to a width.
#include "xui/shell/text_layout.h"

#include <algorithm>
#include <cstdio>

#include "xui/shell/display_order.h"

namespace {

// One character as drawn: its font and what that font draws.
struct Glyph {
    int font;
    std::u32string text;
    size_t index;  // of the typed character
};

Glyph glyph_of(const DrawnChar& d, GlyphFonts& fonts)
{
    if (!d.mark) {
        int font = fonts.font_for(d.shown);
        if (font >= 0)
            return Glyph{font, std::u32string(1, d.shown), d.index};
        // A font without the joined form may have the letter itself.
        if (d.shown != d.typed && (font = fonts.font_for(d.typed)) >= 0)
            return Glyph{font, std::u32string(1, d.typed), d.index};
    }
    return Glyph{0, written_out(d.typed), d.index};
}

int width_of(const Glyph& g, GlyphFonts& fonts)
{
    int w = 0;
    for (char32_t c : g.text)
        w += fonts.width(g.font, c);
    return w;
}

// The glyphs of the composed text in display order, and the width that
// each typed character takes.
std::vector<Glyph> glyphs_of(const std::u32string& text, GlyphFonts& fonts,
                             std::vector<int>* widths)
{
    std::vector<Glyph> glyphs;
    widths->assign(text.size(), 0);
    for (const DrawnChar& d : display_order(text)) {
        glyphs.push_back(glyph_of(d, fonts));
        (*widths)[d.index] += width_of(glyphs.back(), fonts);
    }
    return glyphs;
}

bool blank(char32_t c)
{
    return c == U' ';
}

}  // namespace

std::u32string written_out(char32_t c)
{
    char name[16];
    std::snprintf(name, sizeof name, "<U+%04X>", unsigned(c));
    return std::u32string(name, name + std::char_traits<char>::length(name));
}

namespace {

// The text laid out in at most room pixels (limited) as typed; whether it
// had to be cut.
std::vector<Glyph> fit(std::u32string text, bool limited, int room, GlyphFonts& fonts, bool* cut)
{
    *cut = false;
    std::vector<int> widths;
    std::vector<Glyph> glyphs = glyphs_of(text, fonts, &widths);
    // Cut as typed, then lay the beginning out again: its last letter may
    // join differently.
    while (limited) {
        int total = 0;
        size_t fits = 0;
        while (fits < text.size() && total + widths[fits] <= room)
            total += widths[fits++];
        if (fits == text.size())
            break;
        *cut = true;
        text.resize(fits);
        while (!text.empty() && blank(text.back()))
            text.pop_back();
        glyphs = glyphs_of(text, fonts, &widths);
    }
    return glyphs;
}

void add(LaidOutText& out, int font, const std::u32string& text, int width)
{
    if (out.runs.empty() || out.runs.back().font != font)
        out.runs.push_back(TextRun{font, {}});
    out.runs.back().text += text;
    out.width += width;
}

}  // namespace

LaidOutText lay_out_text(const std::string& utf8, int max_width, GlyphFonts& fonts)
{
    std::u32string text = composed_text(utf8);
    size_t leading = 0, trailing = 0;
    while (leading < text.size() && blank(text[leading]))
        ++leading;
    text.erase(0, leading);
    while (!text.empty() && blank(text.back())) {
        text.pop_back();
        ++trailing;
    }
    bool limited = max_width > 0;
    int blankWidth = std::max(1, fonts.width(0, U' '));
    if (limited)
        leading = std::min(leading, size_t(max_width / blankWidth));
    LaidOutText out;
    if (leading > 0)
        add(out, 0, std::u32string(leading, U' '), int(leading) * blankWidth);
    bool cut = false;
    std::vector<Glyph> glyphs = fit(text, limited, max_width - out.width, fonts, &cut);
    if (cut)
        trailing = 0;  // nothing of the end is shown
    for (const Glyph& g : glyphs)
        add(out, g.font, g.text, width_of(g, fonts));
    // Leading and trailing blanks stand at their ends whatever the text's
    // direction.
    for (; trailing > 0 && (!limited || out.width + blankWidth <= max_width); --trailing)
        add(out, 0, U" ", blankWidth);
    return out;
}
