// drawn_line: pieces laid out with a font chain, joined by tabs.
#include "xui/shell/drawn_text.h"

#include "runtime/visible.h"
#include "xui/shell/compound_string.h"
#include "xui/shell/font_chain.h"

namespace {

// The characters of a run in the bytes its font indexes them by.
std::string font_bytes(const std::u32string& text, bool two_byte)
{
    std::string bytes;
    for (char32_t c : text) {
        if (two_byte)
            bytes += char((c >> 8) & 0xFF);
        bytes += char(c & 0xFF);
    }
    return bytes;
}

XmString segment(const std::string& tag, const std::string& bytes)
{
    XmString t = XmStringComponentCreate(XmSTRING_COMPONENT_TAG, unsigned(tag.size()),
                                         const_cast<char*>(tag.c_str()));
    XmString s = XmStringComponentCreate(XmSTRING_COMPONENT_TEXT, unsigned(bytes.size()),
                                         const_cast<char*>(bytes.data()));
    return XmStringConcatAndFree(t, s);
}

XmString append(XmString line, XmString part)
{
    return line ? XmStringConcatAndFree(line, part) : part;
}

}  // namespace

std::string line_of_pieces(const std::vector<LinePiece>& pieces)
{
    std::string line;
    for (const LinePiece& p : pieces) {
        size_t at = ScreenColumns(line);
        if (p.column >= 0 && size_t(p.column) > at)
            line.append(size_t(p.column) - at, ' ');
        std::string shown = MakeScreenVisible(p.text);
        line += p.columns > 0 ? ScreenField(shown, size_t(p.columns)) : shown;
    }
    return line;
}

XmString drawn_line(Widget w, const std::vector<LinePiece>& pieces)
{
    FontChain* chain = LocaleIsUtf8() && w ? FontChain::of_widget(w) : nullptr;
    if (chain == nullptr)
        return make_compound_string(line_of_pieces(pieces).c_str());
    XmString line = nullptr;
    int tabs = 0;  // the n-th tab of a line stands at cell n
    int cell = chain->cell_width();
    for (const LinePiece& p : pieces) {
        for (; p.column > 0 && tabs < p.column; ++tabs)
            line = append(line, XmStringComponentCreate(XmSTRING_COMPONENT_TAB, 0, nullptr));
        LaidOutText laid =
            lay_out_text(MakeScreenVisible(p.text), p.columns > 0 ? p.columns * cell : 0, *chain);
        for (const TextRun& run : laid.runs)
            line = append(line, segment(chain->tag(run.font),
                                        font_bytes(run.text, chain->two_byte(run.font))));
    }
    if (line == nullptr)
        line = segment(chain->tag(0), "");
    chain->give_fonts(w);
    return line;
}
