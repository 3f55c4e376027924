// The fonts that draw outside text under a UTF-8 locale, for a widget's
// font: the ISO 10646 font of that face first (the font itself when the face
// has none), then the ISO 10646 fonts of sizes near it, likest first. A font
// after the first is asked (loaded) only when a character is in none before
// it, so that Latin text costs one font. Each font is a rendition of its own
// tag, with a tab stop at every cell of the first font.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <Xm/Xm.h>

#include "xui/shell/text_layout.h"

class FontChain : public GlyphFonts {
public:
    // The chain of the widget's font, made once per font and kept for the
    // life of the process; null when the widget's font is not a core font
    // the display has.
    static FontChain* of_widget(Widget w);

    int font_for(char32_t c) override;
    int width(int font, char32_t c) override;
    // The rendition tag of a font, and whether it takes two bytes (the
    // code point, high byte first) per character.
    const std::string& tag(int font) const;
    bool two_byte(int font) const;
    // The width of a cell of the first font (its blank).
    int cell_width() const { return cell_; }
    // The widget's render table gains the renditions of the fonts that have
    // drawn so far (the widget keeps the fonts it had).
    void give_fonts(Widget w);

    FontChain(Display* display, const std::string& full, int id);
    ~FontChain() override;
    FontChain(const FontChain&) = delete;
    FontChain& operator=(const FontChain&) = delete;

private:
    struct Font;
    Font* load(size_t index);
    void list_candidates();
    XmRendition rendition(size_t index, Widget w);

    Display* display_;
    int id_;
    int cell_ = 1;
    bool firstUnicode_ = false;  // the first font is indexed by code point
    bool listed_ = false;
    std::vector<std::unique_ptr<Font>> fonts_;   // 0 the first font
    std::unordered_map<char32_t, int> chosen_;   // characters not in font 0
    XmTabList tabs_ = nullptr;
    std::map<Widget, size_t> given_;             // renditions a widget has
};
