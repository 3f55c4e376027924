// The font chain of a widget's font: its first font, the ISO 10646 fonts
// near it in size, what each has, and their renditions.
#include "xui/shell/font_chain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include <X11/Xatom.h>

#include "xui/shell/locale_faces.h"
#include "xui/shell/locale_fonts.h"

namespace {

constexpr char32_t kLastTwoByte = 0xFFFF;  // core fonts index 16 bits
constexpr int kTabStops = 256;              // cells a line may place text at
// Sizes of the fonts after the first, in pixels from the first font's.
constexpr int kSmaller = 3, kLarger = 4;

// The full name with another character set ("...-iso10646-1").
std::string with_charset(const std::string& full, const char* charset)
{
    size_t cut = full.size();
    for (int dashes = 0; cut > 0 && dashes < 2; --cut)
        if (full[cut - 1] == '-')
            ++dashes;
    return full.substr(0, cut) + "-" + charset;
}

bool two_byte_font(const XFontStruct* f)
{
    return f->min_byte1 != 0 || f->max_byte1 != 0;
}

// The metrics of the character in the font, or null when the font does not
// have it (no such code, or all metrics 0).
const XCharStruct* metrics(const XFontStruct* f, char32_t c)
{
    if (c > kLastTwoByte)
        return nullptr;
    unsigned b1 = c >> 8, b2 = c & 0xFF;
    if (!two_byte_font(f) && b1 != 0)
        return nullptr;
    if (b1 < f->min_byte1 || b1 > f->max_byte1 || b2 < f->min_char_or_byte2 ||
        b2 > f->max_char_or_byte2)
        return nullptr;
    if (f->per_char == nullptr)
        return &f->max_bounds;
    unsigned row = f->max_char_or_byte2 - f->min_char_or_byte2 + 1;
    const XCharStruct* m = &f->per_char[(b1 - f->min_byte1) * row + (b2 - f->min_char_or_byte2)];
    bool none = m->width == 0 && m->ascent == 0 && m->descent == 0 && m->lbearing == 0 &&
                m->rbearing == 0;
    return none ? nullptr : m;
}

}  // namespace

XmRendition table_rendition(XmRenderTable table)
{
    if (table == nullptr)
        return nullptr;
    XmRendition r = XmRenderTableGetRendition(table, const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    if (r == nullptr) {
        XmStringTag* tags = nullptr;
        int count = XmRenderTableGetTags(table, &tags);
        if (count > 0)
            r = XmRenderTableGetRendition(table, tags[0]);
        for (int i = 0; i < count; ++i)
            XtFree(tags[i]);
        XtFree(reinterpret_cast<char*>(tags));
    }
    return r;
}

XmRendition widget_rendition(Widget w)
{
    XmRenderTable table = nullptr;
    XtVaGetValues(w, XmNrenderTable, &table, nullptr);
    return table_rendition(table);
}

void add_added_look(ResourceArgs& args, Widget w)
{
    // A blue that reads on the rows' grey and on the black of a selected row.
    static std::map<std::pair<Display*, Colormap>, std::pair<bool, Pixel>> colours;
    Colormap map = 0;
    XtVaGetValues(w, XmNcolormap, &map, nullptr);
    auto key = std::make_pair(XtDisplay(w), map);
    auto known = colours.find(key);
    if (known == colours.end()) {
        XColor exact{}, shown{};
        bool ok = XAllocNamedColor(XtDisplay(w), map, "#2050ff", &shown, &exact) != 0;
        known = colours.emplace(key, std::make_pair(ok, shown.pixel)).first;
    }
    args.add(XmNunderlineType, XmSINGLE_LINE);
    if (known->second.first)
        args.add(XmNrenditionForeground, known->second.second);
}

namespace {

// The full name of the font the widget draws its text with: the font of its
// default rendition, or the first font of that font set; empty for other
// fonts (Xft).
std::string widget_font_name(Widget w)
{
    XmRendition r = widget_rendition(w);
    if (r == nullptr)
        return "";
    XmFontType type = XmFONT_IS_FONT;
    XtPointer font = nullptr;
    Arg args[2];
    XtSetArg(args[0], XmNfontType, &type);
    XtSetArg(args[1], XmNfont, &font);
    XmRenditionRetrieve(r, args, 2);
    std::string name;
    Display* display = XtDisplay(w);
    if (font != nullptr && font != reinterpret_cast<XtPointer>(XmAS_IS)) {
        if (type == XmFONT_IS_FONTSET) {
            name = font_set_face_name(display, static_cast<XFontSet>(font));
        } else if (type == XmFONT_IS_FONT) {
            unsigned long atom = 0;
            if (XGetFontProperty(static_cast<XFontStruct*>(font), XA_FONT, &atom)) {
                if (char* text = XGetAtomName(display, Atom(atom))) {
                    name = font_full_name(display, text);
                    XFree(text);
                }
            }
        }
    }
    XmRenditionFree(r);
    return name;
}

// A rendition tag: "corvane-text-000-0012", the chain and the look (of one
// length, so that no tag begins another).
std::string look_tag(int chain, size_t look)
{
    char tag[48];
    std::snprintf(tag, sizeof tag, "corvane-text-%03d-%04zu", chain, look);
    return tag;
}

// A font that the toolkit measures as moving the pen by advance pixels
// after each character, drawn with the same server font: the toolkit
// places text by the widths of the font structure it is given. Kept for
// the life of the process, as the renditions that hold it.
XFontStruct* advancing_font(const XFontStruct* font, int advance)
{
    auto* twin = new XFontStruct(*font);
    twin->per_char = nullptr;  // every character: min_bounds
    twin->min_bounds.width = short(advance);
    twin->max_bounds.width = short(advance);
    return twin;
}

int pixel_size(const std::string& full)
{
    return std::atoi(font_name_field(full, 7).c_str());
}

}  // namespace

// One font of the chain: what it has is known once it was asked; it stays
// loaded once it draws.
struct FontChain::Font {
    std::string name;
    XFontStruct* font = nullptr;
    bool asked = false;
    std::vector<bool> has;  // by code point, once asked (fonts after the first)
};

namespace {

// The chain of each widget asked for, until it is destroyed.
std::map<Widget, FontChain*> chainOfWidget;

void forget_chain_of(Widget w, XtPointer, XtPointer)
{
    chainOfWidget.erase(w);
}

}  // namespace

FontChain* FontChain::of_widget(Widget w)
{
    auto known = chainOfWidget.find(w);
    if (known != chainOfWidget.end())
        return known->second;
    static std::map<std::string, std::unique_ptr<FontChain>> chains;
    std::string name = widget_font_name(w);
    FontChain* chain = nullptr;
    if (!name.empty()) {
        auto it = chains.find(name);
        if (it == chains.end()) {
            auto made = std::make_unique<FontChain>(XtDisplay(w), name, int(chains.size()));
            if (made->fonts_.empty())
                made.reset();
            it = chains.emplace(name, std::move(made)).first;
        }
        chain = it->second.get();
    }
    chainOfWidget[w] = chain;
    XtAddCallback(w, XmNdestroyCallback, forget_chain_of, nullptr);
    return chain;
}

FontChain::FontChain(Display* display, const std::string& full, int id)
    : display_(display), id_(id)
{
    // The face in ISO 10646, else the font itself (then only its ASCII, or
    // Latin-1 for an ISO 8859-1 font, is taken as what it has).
    std::string first = with_charset(full, "iso10646-1");
    XFontStruct* f = XLoadQueryFont(display_, first.c_str());
    if (f == nullptr) {
        first = full;
        f = XLoadQueryFont(display_, first.c_str());
    }
    if (f == nullptr)
        return;
    auto font = std::make_unique<Font>();
    font->name = first;
    font->font = f;
    font->asked = true;
    fonts_.push_back(std::move(font));
    std::string registry = font_name_field(first, 13);
    firstUnicode_ = registry == "iso10646" ||
                    (registry == "iso8859" && font_name_field(first, 14) == "1");
    const XCharStruct* blank = metrics(f, U' ');
    cell_ = std::max(1, int(blank ? blank->width : f->max_bounds.width));
    XmTab stops[kTabStops];
    for (int i = 0; i < kTabStops; ++i)
        stops[i] = XmTabCreate(float((i + 1) * cell_), XmPIXELS, XmABSOLUTE,
                               XmALIGNMENT_BEGINNING, const_cast<char*>("."));
    tabs_ = XmTabListInsertTabs(nullptr, stops, kTabStops, 0);
    for (XmTab t : stops)
        XmTabFree(t);
}

// Renditions and fonts live as long as the widgets that were given them:
// for the life of the process.
FontChain::~FontChain() = default;

// The ISO 10646 fonts near the first font's size, likest first: nearer in
// size (the smaller of two as near), then of its weight, slant and width.
void FontChain::list_candidates()
{
    listed_ = true;
    const std::string& first = fonts_[0]->name;
    int size = pixel_size(first);
    if (size <= 0)
        return;
    int count = 0;
    char** names =
        XListFonts(display_, "-*-*-*-*-*-*-*-*-*-*-*-*-iso10646-1", 10000, &count);
    using Key = std::tuple<int, bool, bool, bool, bool, std::string>;
    std::vector<Key> found;
    for (int i = 0; i < count; ++i) {
        std::string name = names[i];
        // Bitmap fonts only: a scaled font (average width 0) claims every
        // character and draws those its source lacks as boxes.
        int px = pixel_size(name);
        if (px <= 0 || font_name_field(name, 12) == "0" || px < size - kSmaller ||
            px > size + kLarger || name == first)
            continue;
        auto differs = [&](int field) {
            return font_name_field(name, field) != font_name_field(first, field);
        };
        found.emplace_back(std::abs(px - size), px > size, differs(3), differs(4), differs(5),
                           name);
    }
    if (names != nullptr)
        XFreeFontNames(names);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Key& a, const Key& b) { return std::get<5>(a) == std::get<5>(b); }),
                found.end());
    for (const Key& k : found) {
        auto font = std::make_unique<Font>();
        font->name = std::get<5>(k);
        fonts_.push_back(std::move(font));
    }
}

// The font at index, loaded; on its first load what it has is noted, and a
// font that then turns out not to be needed is let go again by the caller.
FontChain::Font* FontChain::load(size_t index)
{
    Font* f = fonts_[index].get();
    if (f->font == nullptr)
        f->font = XLoadQueryFont(display_, f->name.c_str());
    if (!f->asked) {
        f->asked = true;
        f->has.assign(kLastTwoByte + 1, false);
        if (f->font != nullptr)
            for (char32_t c = 0; c <= kLastTwoByte; ++c)
                f->has[c] = metrics(f->font, c) != nullptr;
    }
    return f;
}

int FontChain::font_for(char32_t c)
{
    if (fonts_.empty() || c > kLastTwoByte)
        return -1;
    if ((firstUnicode_ || c < 0x80) && metrics(fonts_[0]->font, c) != nullptr)
        return 0;
    auto known = chosen_.find(c);
    if (known != chosen_.end())
        return known->second;
    if (!listed_)
        list_candidates();
    int chosen = -1;
    for (size_t i = 1; i < fonts_.size() && chosen < 0; ++i) {
        Font* f = fonts_[i].get();
        bool wasLoaded = f->font != nullptr;
        if (f->asked && !f->has[c])
            continue;
        f = load(i);
        if (f->font != nullptr && f->has[c]) {
            chosen = int(i);
        } else if (!wasLoaded && f->font != nullptr) {
            // Asked only to learn what it has: the coverage stays, the font goes.
            XFreeFont(display_, f->font);
            f->font = nullptr;
        }
    }
    chosen_[c] = chosen;
    return chosen;
}

bool FontChain::has(int font, char32_t c)
{
    if (font < 0 || size_t(font) >= fonts_.size() || c > kLastTwoByte)
        return false;
    const Font* f = fonts_[size_t(font)].get();
    if (f->font == nullptr)
        return false;
    if (font == 0)
        return (firstUnicode_ || c < 0x80) && metrics(f->font, c) != nullptr;
    return f->asked && f->has[c];
}

int FontChain::width(int font, char32_t c)
{
    if (font < 0 || size_t(font) >= fonts_.size() || fonts_[size_t(font)]->font == nullptr)
        return 0;
    const XCharStruct* m = metrics(fonts_[size_t(font)]->font, c);
    return m ? m->width : fonts_[size_t(font)]->font->max_bounds.width;
}

GlyphInk FontChain::ink(int font, char32_t c)
{
    if (font < 0 || size_t(font) >= fonts_.size() || fonts_[size_t(font)]->font == nullptr)
        return GlyphInk{};
    const XCharStruct* m = metrics(fonts_[size_t(font)]->font, c);
    return m ? GlyphInk{m->lbearing, m->rbearing} : GlyphInk{0, width(font, c)};
}

const std::string& FontChain::tag(const TextRun& run, bool second)
{
    auto key = std::make_tuple(size_t(run.font), run.added, run.advance, second);
    auto known = lookOf_.find(key);
    if (known != lookOf_.end())
        return looks_[known->second].tag;
    lookOf_[key] = looks_.size();
    looks_.push_back(
        Look{size_t(run.font), run.added, run.advance, second, look_tag(id_, looks_.size())});
    return looks_.back().tag;
}

bool FontChain::two_byte(int font) const
{
    const XFontStruct* f = fonts_[size_t(font)]->font;
    return f != nullptr && two_byte_font(f);
}

XmRendition FontChain::rendition(Look& look, Widget w)
{
    if (look.rendition == nullptr) {
        XFontStruct* font = fonts_[look.font]->font;
        if (look.advance != kOwnAdvance)
            font = advancing_font(font, look.advance);
        ResourceArgs args;
        args.add(XmNfontType, XmFONT_IS_FONT)
            .add(XmNfont, font)
            .add(XmNtabList, tabs_)
            .add(XmNloadModel, XmLOAD_IMMEDIATE);
        if (look.added)
            add_added_look(args, w);
        look.rendition =
            XmRenditionCreate(w, const_cast<char*>(look.tag.c_str()), args.data(), args.size());
    }
    return look.rendition;
}

namespace {

void forget_widget(Widget w, XtPointer data, XtPointer)
{
    static_cast<std::map<Widget, size_t>*>(data)->erase(w);
}

}  // namespace

void FontChain::give_fonts(Widget w)
{
    auto it = given_.find(w);
    if (it != given_.end() && it->second == looks_.size())
        return;
    std::vector<XmRendition> renditions;
    for (Look& look : looks_)
        renditions.push_back(rendition(look, w));
    if (it == given_.end())
        XtAddCallback(w, XmNdestroyCallback, forget_widget, &given_);
    XmRenderTable current = nullptr;
    XtVaGetValues(w, XmNrenderTable, &current, nullptr);
    XmRenderTable table = current ? XmRenderTableCopy(current, nullptr, 0) : nullptr;
    table = XmRenderTableAddRenditions(table, renditions.data(), Cardinal(renditions.size()),
                                       XmMERGE_REPLACE);
    XtVaSetValues(w, XmNrenderTable, table, nullptr);
    XmRenderTableFree(table);
    given_[w] = looks_.size();
}
