// lay_out_text: fonts, marks over their bases, written-out forms and the cut
// to a width; lay_out_cells for the other locales.
#include "xui/shell/text_layout.h"

#include <algorithm>
#include <cstdio>

#include "runtime/visible.h"
#include "xui/shell/display_order.h"

namespace {

// Stands in the composed text for a written-out form (a neutral character
// for the order of display; which one is a form is known by its place).
constexpr char32_t kFormPlace = 0xFFFC;
constexpr char32_t kCutMark = 0x2026, kPlainCutMark = U'>';

// The text as the layout takes it: typed pieces composed, each written-out
// form one character of its own; its grapheme clusters.
struct Units {
    std::u32string text;
    std::vector<int> form;  // per character: the index of its form, or -1
    std::vector<std::u32string> forms;
    std::vector<size_t> cluster;
};

std::u32string ascii32(const std::string& s)
{
    return std::u32string(s.begin(), s.end());
}

Units units_of(const std::vector<ScreenPiece>& pieces)
{
    Units u;
    for (const ScreenPiece& piece : pieces) {
        if (piece.writtenOut) {
            u.form.push_back(int(u.forms.size()));
            u.forms.push_back(ascii32(piece.text));
            u.text += kFormPlace;
        } else {
            u.text += composed_text(piece.text);
            u.form.resize(u.text.size(), -1);
        }
    }
    return u;
}

bool blank(const Units& u, size_t i)
{
    return u.text[i] == U' ' && u.form[i] < 0;
}

// One thing drawn, left to right: a run of one font and how far it moves
// the pen; the typed character it stands for.
struct Item {
    TextRun run;
    int width;
    size_t unit;
};

int natural_width(const TextRun& run, GlyphFonts& fonts)
{
    int w = 0;
    for (char32_t c : run.text)
        w += fonts.width(run.font, c);
    return w;
}

// The items of the first count characters of the text in display order, as
// drawn from x = 0. The pen only moves forward (the toolkit places what
// follows a tab by the widths it adds up, which cannot go back): a letter
// with marks is drawn without advancing, its marks at their places from its
// left edge onwards, and the pen then moves on past the letter.
class Placer {
public:
    Placer(const Units& u, GlyphFonts& fonts) : u_(u), fonts_(fonts) {}

    std::vector<Item> place(size_t count)
    {
        items_.clear();
        base_ = Base{};
        for (const DrawnChar& d : display_order(u_.text.substr(0, count))) {
            size_t i = d.index;
            if (u_.form[i] >= 0)
                spacing(TextRun{0, u_.forms[size_t(u_.form[i])], true}, i);
            else if (d.mark)
                mark(d.typed, i);
            else
                letter(d, i);
        }
        flush();
        return std::move(items_);
    }

private:
    // A mark at a place from its base's left edge.
    struct Mark {
        int at;
        TextRun run;
        size_t unit;
    };
    // The glyph the marks of a cluster stand over, not drawn yet.
    struct Base {
        size_t cluster = SIZE_MAX;
        TextRun run;
        int width = 0;
        size_t unit = 0;
        std::vector<Mark> marks;
    };

    void push(TextRun run, int width, size_t unit)
    {
        items_.push_back(Item{std::move(run), width, unit});
    }

    // The base and its marks drawn.
    void flush()
    {
        if (base_.cluster == SIZE_MAX)
            return;
        if (base_.marks.empty() || base_.run.text.size() > 1) {
            // A written-out form has its marks at its right end.
            push(std::move(base_.run), base_.width, base_.unit);
            for (Mark& m : base_.marks) {
                m.run.advance = 0;
                push(std::move(m.run), 0, m.unit);
            }
        } else {
            std::stable_sort(base_.marks.begin(), base_.marks.end(),
                             [](const Mark& a, const Mark& b) { return a.at < b.at; });
            base_.run.advance = 0;
            push(std::move(base_.run), 0, base_.unit);
            int at = 0;
            for (Mark& m : base_.marks) {
                int to = std::min(std::max(m.at, at), base_.width);
                if (to > at)
                    push(TextRun{0, U" ", false, to - at}, to - at, m.unit);
                at = to;
                m.run.advance = 0;
                push(std::move(m.run), 0, m.unit);
            }
            if (base_.width > at)
                push(TextRun{0, U" ", false, base_.width - at}, base_.width - at, base_.unit);
        }
        base_ = Base{};
    }

    void spacing(TextRun run, size_t unit)
    {
        flush();
        int width = natural_width(run, fonts_);
        base_ = Base{u_.cluster[unit], std::move(run), width, unit, {}};
    }

    void letter(const DrawnChar& d, size_t unit)
    {
        int font = fonts_.font_for(d.shown);
        char32_t c = d.shown;
        // A font without the joined form may have the letter itself.
        if (font < 0 && d.shown != d.typed && (font = fonts_.font_for(d.typed)) >= 0)
            c = d.typed;
        if (font < 0)
            spacing(TextRun{0, written_out(d.typed), true}, unit);
        else
            spacing(TextRun{font, std::u32string(1, c)}, unit);
    }

    // A mark over the base of its cluster (a blank when it has none), in
    // the base's font when that has it: where its font draws it over what
    // goes before (no width, ink left of its origin) after the base, else
    // its ink centred over the base.
    void mark(char32_t c, size_t unit)
    {
        bool based = base_.cluster == u_.cluster[unit];
        int font = based && fonts_.has(base_.run.font, c) ? base_.run.font : fonts_.font_for(c);
        if (font < 0) {
            spacing(TextRun{0, written_out(c), true}, unit);
            return;
        }
        if (!based)
            spacing(TextRun{0, U" "}, unit);
        GlyphInk ink = fonts_.ink(font, c);
        int at = fonts_.width(font, c) == 0 && ink.left + ink.right < 0
                     ? base_.width
                     : (base_.width - (ink.right - ink.left)) / 2 - ink.left;
        base_.marks.push_back(Mark{at, TextRun{font, std::u32string(1, c)}, unit});
    }

    const Units& u_;
    GlyphFonts& fonts_;
    std::vector<Item> items_;
    Base base_;
};

int width_of(const std::vector<Item>& items)
{
    int w = 0;
    for (const Item& i : items)
        w += i.width;
    return w;
}

// The first characters of a written-out form that fit in room, when that
// form is what the text begins with (its first character typed); none else.
// At most "<U+" and three digits: with a cut mark ">" after them they never
// read as a whole form.
std::vector<Item> form_beginning(const std::vector<Item>& items, int room, GlyphFonts& fonts)
{
    constexpr size_t kKept = 6;
    for (const Item& i : items) {
        if (i.unit != 0 || !i.run.added)
            continue;
        TextRun run{i.run.font, {}, true};
        int width = 0;
        for (char32_t c : i.run.text) {
            int w = fonts.width(run.font, c);
            if (width + w > room || run.text.size() == kKept)
                break;
            run.text += c;
            width += w;
        }
        if (run.text.empty())
            break;
        return {Item{std::move(run), width, 0}};
    }
    return {};
}

// The longest beginning of the text whose items take at most room pixels
// (its last blanks left out): whole clusters, and of the next cluster the
// characters before one drawn written out; failing all, the beginning of
// the first written-out form.
std::vector<Item> fit(const Units& u, int room, GlyphFonts& fonts)
{
    size_t count = u.text.size();
    Placer placer(u, fonts);
    std::vector<Item> items = placer.place(count);
    while (count > 0 && width_of(items) > room) {
        std::vector<int> widths(count, 0);
        std::vector<bool> writtenOut(count, false);
        for (const Item& i : items) {
            widths[i.unit] += i.width;
            writtenOut[i.unit] = writtenOut[i.unit] || i.run.added;
        }
        // A cut before character at: between clusters as typed, or before
        // a character written out.
        auto cuts = [&](size_t at) {
            return at == 0 || at >= count || u.cluster[at] != u.cluster[at - 1] || writtenOut[at];
        };
        // Then the beginning is laid out again: its last letter may join
        // differently.
        size_t fits = 0;
        int total = 0;
        for (size_t at = 0; at < count; ++at) {
            total += widths[at];
            if (total > room)
                break;
            if (cuts(at + 1))
                fits = at + 1;
        }
        if (fits == count)  // all fit, laid out anew they did not
            while (--fits > 0 && !cuts(fits)) {
            }
        while (fits > 0 && blank(u, fits - 1))
            --fits;
        while (fits > 0 && !cuts(fits))
            --fits;
        if (fits == 0)
            return form_beginning(items, room, fonts);
        count = fits;
        items = placer.place(count);
    }
    return items;
}

class Output {
public:
    explicit Output(GlyphFonts& fonts) : fonts_(fonts) {}
    void add(TextRun run, int width)
    {
        bool joins = !out_.runs.empty() && run.advance == kOwnAdvance &&
                     out_.runs.back().advance == kOwnAdvance &&
                     out_.runs.back().font == run.font && out_.runs.back().added == run.added;
        if (joins)
            out_.runs.back().text += run.text;
        else
            out_.runs.push_back(std::move(run));
        out_.width += width;
    }
    void add(TextRun run)
    {
        int width = run.advance == kOwnAdvance ? natural_width(run, fonts_) : run.advance;
        add(std::move(run), width);
    }
    // The pen moved on to x: blanks, and a move by what is left of a blank.
    void move_to(int x)
    {
        int blank = std::max(1, fonts_.width(0, U' '));
        if (x - out_.width >= blank)
            add(TextRun{0, std::u32string(size_t((x - out_.width) / blank), U' ')});
        if (x > out_.width)
            add(TextRun{0, U" ", false, x - out_.width});
    }
    int width() const { return out_.width; }
    LaidOutText done(bool cut)
    {
        out_.cut = cut;
        return std::move(out_);
    }

private:
    GlyphFonts& fonts_;
    LaidOutText out_;
};

}  // namespace

std::u32string written_out(char32_t c)
{
    char name[16];
    std::snprintf(name, sizeof name, "<U+%04X>", unsigned(c));
    return ascii32(name);
}

LaidOutText lay_out_text(const std::vector<ScreenPiece>& pieces, int max_width,
                         GlyphFonts& fonts)
{
    Units u = units_of(pieces);
    size_t leading = 0, end = u.text.size();
    while (leading < end && blank(u, leading))
        ++leading;
    while (end > leading && blank(u, end - 1))
        --end;
    size_t trailing = u.text.size() - end;
    // The text between the blanks, its forms and its clusters.
    Units inner;
    inner.text = u.text.substr(leading, end - leading);
    inner.form.assign(u.form.begin() + long(leading), u.form.begin() + long(end));
    inner.forms = std::move(u.forms);
    inner.cluster = grapheme_clusters(inner.text);

    bool limited = max_width > 0;
    int blankWidth = std::max(1, fonts.width(0, U' '));
    std::vector<Item> items = Placer(inner, fonts).place(inner.text.size());
    bool cut = limited && int(leading) * blankWidth + width_of(items) > max_width;
    TextRun mark{0, std::u32string(1, kPlainCutMark), true};
    int room = max_width;
    if (cut) {
        int font = fonts.font_for(kCutMark);
        if (font >= 0)
            mark = TextRun{font, std::u32string(1, kCutMark), true};
        room = std::max(0, max_width - natural_width(mark, fonts));
    }
    if (limited)
        leading = std::min(leading, size_t(room / blankWidth));
    Output out(fonts);
    if (leading > 0)
        out.add(TextRun{0, std::u32string(leading, U' ')});
    if (cut)
        items = fit(inner, room - out.width(), fonts);
    for (Item& i : items)
        out.add(std::move(i.run), i.width);
    // Leading and trailing blanks stand at their ends whatever the text's
    // direction; nothing of the end shows after a cut.
    for (; !cut && trailing > 0 && (!limited || out.width() + blankWidth <= max_width); --trailing)
        out.add(TextRun{0, U" "});
    if (cut) {
        int markWidth = natural_width(mark, fonts);
        if (markWidth <= max_width) {
            out.move_to(max_width - markWidth);
            out.add(mark);
        }
    }
    if (limited)
        out.move_to(max_width);
    return out.done(cut);
}

int text_cells(const std::string& text)
{
    return int(ScreenColumns(text));
}

std::vector<ScreenPiece> lay_out_cells(const std::string& text, int columns,
                                       const ScreenRule& rule)
{
    std::vector<ScreenPiece> pieces =
        screen_pieces(text.data(), text.size(), screen_coding(), rule);
    int total = 0;
    for (const ScreenPiece& p : pieces)
        total += text_cells(p.text);
    std::vector<ScreenPiece> out;
    if (columns <= 0 || total <= columns) {
        out = std::move(pieces);
    } else {
        // Whole characters and written-out forms, then the mark in the last
        // cell.
        int room = columns - 1, used = 0;
        for (const ScreenPiece& p : pieces) {
            int cells = text_cells(p.text);
            if (used + cells <= room) {
                out.push_back(p);
                used += cells;
                continue;
            }
            if (!p.writtenOut)
                out.push_back(ScreenPiece{ScreenField(p.text, size_t(room - used)), false});
            else
                out.push_back(ScreenPiece{std::string(size_t(room - used), ' '), false});
            used = room;
            break;
        }
        out.push_back(ScreenPiece{std::string(1, char(kPlainCutMark)), true});
        total = columns;
    }
    if (columns > total)
        out.push_back(ScreenPiece{std::string(size_t(columns - total), ' '), false});
    return out;
}
