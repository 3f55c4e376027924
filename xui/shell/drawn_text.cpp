// drawn_line: pieces laid out with a font chain (UTF-8) or by the locale's
// cells, joined by tabs; what the window adds drawn in a look of its own.
#include "xui/shell/drawn_text.h"

#include "xui/shell/font_chain.h"
#include "xui/shell/resource_args.h"

namespace {

// The tag under other locales of the widget's font in the added look.
constexpr char kAddedTag[] = "corvane-added";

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

ScreenRule rule_of(const LinePiece& p)
{
    ScreenRule rule;
    rule.name = p.name;
    return rule;
}

// The piece's text in pieces whose typed text is UTF-8.
std::vector<ScreenPiece> unicode_pieces(const LinePiece& p, ScreenCoding coding)
{
    std::vector<ScreenPiece> pieces =
        screen_pieces(p.text.data(), p.text.size(), coding, rule_of(p));
    if (coding != ScreenCoding::Utf8)
        for (ScreenPiece& piece : pieces)
            if (!piece.writtenOut)
                piece.text = typed_utf8(piece.text, coding);
    return pieces;
}

XmString chain_line(Widget w, FontChain& chain, const std::vector<LinePiece>& pieces,
                    ScreenCoding coding)
{
    XmString line = nullptr;
    int tabs = 0;  // the n-th tab of a line stands at cell n
    int cell = chain.cell_width();
    TextRun before{-1, {}};
    bool beforeSecond = false;
    for (const LinePiece& p : pieces) {
        for (; p.column > 0 && tabs < p.column; ++tabs)
            line = append(line, XmStringComponentCreate(XmSTRING_COMPONENT_TAB, 0, nullptr));
        LaidOutText laid =
            lay_out_text(unicode_pieces(p, coding), p.columns > 0 ? p.columns * cell : 0, chain);
        for (const TextRun& run : laid.runs) {
            // A run with an advance never joins the run before it.
            bool sameLook = before.font == run.font && before.added == run.added &&
                            before.advance == run.advance;
            bool second = run.advance != kOwnAdvance && sameLook && !beforeSecond;
            line = append(line, segment(chain.tag(run, second),
                                        font_bytes(run.text, chain.two_byte(run.font))));
            before = TextRun{run.font, {}, run.added, run.advance};
            beforeSecond = second;
        }
    }
    if (line == nullptr)
        line = segment(chain.tag(TextRun{}), "");
    chain.give_fonts(w);
    return line;
}

// The widget's render table gains its font in the added look, once.
void give_added_rendition(Widget w)
{
    XmRenderTable table = nullptr;
    XtVaGetValues(w, XmNrenderTable, &table, nullptr);
    if (table == nullptr)
        return;
    if (XmRendition known = XmRenderTableGetRendition(table, const_cast<char*>(kAddedTag))) {
        XmRenditionFree(known);
        return;
    }
    XmRendition plain = widget_rendition(w);
    if (plain == nullptr)
        return;
    XmFontType type = XmFONT_IS_FONT;
    XtPointer font = nullptr;
    ResourceArgs args;
    args.add(XmNfontType, &type).add(XmNfont, &font);
    XmRenditionRetrieve(plain, args.data(), args.size());
    XmRenditionFree(plain);
    if (font == nullptr || font == reinterpret_cast<XtPointer>(XmAS_IS))
        return;
    ResourceArgs made;
    made.add(XmNfontType, type).add(XmNfont, font);
    add_added_look(made, w);
    XmRendition added =
        XmRenditionCreate(w, const_cast<char*>(kAddedTag), made.data(), made.size());
    XmRenderTable copy = XmRenderTableCopy(table, nullptr, 0);
    copy = XmRenderTableAddRenditions(copy, &added, 1, XmMERGE_REPLACE);
    XtVaSetValues(w, XmNrenderTable, copy, nullptr);
    XmRenderTableFree(copy);
    XmRenditionFree(added);
}

}  // namespace

std::vector<ScreenPiece> pieces_in_cells(const std::vector<LinePiece>& pieces)
{
    std::vector<ScreenPiece> line;
    int at = 0;
    for (const LinePiece& p : pieces) {
        if (p.column > at) {
            line.push_back(ScreenPiece{std::string(size_t(p.column - at), ' '), false});
            at = p.column;
        }
        for (ScreenPiece& shown : lay_out_cells(p.text, p.columns, rule_of(p))) {
            at += text_cells(shown.text);
            line.push_back(std::move(shown));
        }
    }
    return line;
}

XmString drawn_line(Widget w, const std::vector<LinePiece>& pieces)
{
    // Under C and ISO 8859-1 the widget's 8-bit font draws the text.
    ScreenCoding coding = screen_coding();
    bool chained = coding != ScreenCoding::Latin1 && w != nullptr;
    if (FontChain* chain = chained ? FontChain::of_widget(w) : nullptr)
        return chain_line(w, *chain, pieces, coding);
    XmString line = nullptr;
    bool added = false;
    for (const ScreenPiece& p : pieces_in_cells(pieces)) {
        added = added || p.writtenOut;
        const char* tag = p.writtenOut ? kAddedTag : XmFONTLIST_DEFAULT_TAG;
        line = append(line,
                      XmStringCreate(const_cast<char*>(p.text.c_str()), const_cast<char*>(tag)));
    }
    if (added && w)
        give_added_rendition(w);
    return line ? line : XmStringCreate(const_cast<char*>(""), XmFONTLIST_DEFAULT_TAG);
}
