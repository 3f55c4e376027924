// The fonts that draw outside text under a UTF-8 locale, for a widget's
// font: the ISO 10646 font of that face first (the font itself when the face
// has none), then the ISO 10646 fonts of sizes near it, likest first. A font
// after the first is asked (loaded) only when a character is in none before
// it, so that Latin text costs one font. Each look of a font (plain, added,
// moving the pen by a given advance) is a rendition of its own tag, with a
// tab stop at every cell of the first font.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <Xm/Xm.h>

#include "xui/shell/resource_args.h"
#include "xui/shell/text_layout.h"

// The rendition a text of the default tag takes in a render table, or the
// widget draws its text with: of the default tag, else the first of the
// table; null without. The caller frees it (XmRenditionFree).
XmRendition table_rendition(XmRenderTable table);
XmRendition widget_rendition(Widget w);

// The look of what the window adds to a text (written-out forms, the mark
// of a cut), which no typed text has: underlined, in a colour of its own
// where the widget's colormap gives one.
void add_added_look(ResourceArgs& args, Widget w);

class FontChain : public GlyphFonts {
public:
    // The chain of the widget's font, made once per font and kept for the
    // life of the process; null when the widget's font is not a core font
    // the display has.
    static FontChain* of_widget(Widget w);

    int font_for(char32_t c) override;
    bool has(int font, char32_t c) override;
    int width(int font, char32_t c) override;
    GlyphInk ink(int font, char32_t c) override;
    // The rendition tag of a run's font and look: the added look
    // (add_added_look) when added, and its advance when it has one (a
    // rendition whose font moves the pen so far after each character). The
    // toolkit draws neighbouring segments of one tag as one text, placed by
    // the server's font: a run with an advance after another of the same
    // look takes the other of two tags (second). Whether the font takes two
    // bytes (the code point, high byte first) per character.
    const std::string& tag(const TextRun& run, bool second = false);
    bool two_byte(int font) const;
    // The width of a cell of the first font (its blank).
    int cell_width() const { return cell_; }
    // The widget's render table gains the renditions of the looks that have
    // drawn so far (the widget keeps the fonts it had).
    void give_fonts(Widget w);

    FontChain(Display* display, const std::string& full, int id);
    ~FontChain() override;
    FontChain(const FontChain&) = delete;
    FontChain& operator=(const FontChain&) = delete;

private:
    struct Font;
    // A font as drawn: plain or added, with its own widths or an advance.
    struct Look {
        size_t font;
        bool added;
        int advance;
        bool second;
        std::string tag;
        XmRendition rendition = nullptr;
    };
    Font* load(size_t index);
    void list_candidates();
    XmRendition rendition(Look& look, Widget w);

    Display* display_;
    int id_;
    int cell_ = 1;
    bool firstUnicode_ = false;  // the first font is indexed by code point
    bool listed_ = false;
    std::vector<std::unique_ptr<Font>> fonts_;   // 0 the first font
    std::unordered_map<char32_t, int> chosen_;   // characters not in font 0
    std::vector<Look> looks_;                    // in the order first asked for
    std::map<std::tuple<size_t, bool, int, bool>, size_t> lookOf_;
    XmTabList tabs_ = nullptr;
    std::map<Widget, size_t> given_;             // looks a widget has
};
