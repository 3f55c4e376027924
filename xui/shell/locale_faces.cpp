// A face's two font sets: their base names worked out from the fonts the
// display lists, the level of each character set of the locale, and the
// scaled font set made on first need.
#include "xui/shell/locale_faces.h"

#include <algorithm>
#include <map>
#include <memory>
#include <strings.h>

#include "runtime/trace_file.h"
#include "xui/shell/charset_cover.h"
#include "xui/shell/locale_fonts.h"

namespace {

constexpr int kNameFields = 14;  // of a full font name, each after a '-'
constexpr int kListed = 1000;    // names asked for when all of them count
constexpr int kFirst = FONT_SET_FIRST, kScaled = FONT_SET_SCALED;
constexpr int kLevels = 2;

// The full name with the given fields (1 to 14) replaced by the text.
std::string with_fields(const std::string& full, std::initializer_list<int> fields,
                        const std::string& text)
{
    std::string out;
    int field = 0;
    size_t start = 0;
    for (;;) {
        size_t end = full.find('-', start);
        bool replaced = std::find(fields.begin(), fields.end(), field) != fields.end();
        out += replaced ? text
                        : full.substr(start, end == std::string::npos ? end : end - start);
        if (end == std::string::npos)
            return out;
        out += '-';
        start = end + 1;
        ++field;
    }
}

// The full name without its last two fields (character set registry and
// encoding), followed by "-*-*".
std::string any_charset(const std::string& full)
{
    int fields = 0;
    for (size_t i = 0; i < full.size(); ++i)
        if (full[i] == '-' && ++fields == kNameFields - 1)
            return full.substr(0, i) + "-*-*";
    return full;
}

// The name (full or a pattern) in the character set ("...-ksc5601.1987-0").
std::string in_charset(const std::string& name, const std::string& charset)
{
    std::string any = any_charset(name);
    return any.substr(0, any.size() - 3) + charset;
}

// Any font of the full name's pixel size: "-*-*-*-*-*-*-14-*-*-*-*-*-*-*".
std::string any_face_of_size(const std::string& full)
{
    std::string size = font_name_field(full, 7);
    if (size.empty() || size == "*" || size == "0")
        return "";
    return "-*-*-*-*-*-*-" + size + "-*-*-*-*-*-*-*";
}

// Font and character set names compare without regard to case, as the
// display matches them.
bool same_name(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The first name the display lists for the pattern; empty when none.
std::string first_listed(Display* display, const std::string& pattern)
{
    int count = 0;
    char** names = XListFonts(display, pattern.c_str(), 1, &count);
    std::string name = count > 0 ? names[0] : "";
    if (names != nullptr)
        XFreeFontNames(names);
    return name;
}

// Whether the display has the font as it is named, not scaled from another
// size: listed with any size and width, a scaled instance shows its
// average width as 0; the font itself is listed by its own name.
bool unscaled(Display* display, const std::string& full)
{
    std::string pattern = with_fields(full, {7, 8, 12}, "*");
    int count = 0;
    char** names = XListFonts(display, pattern.c_str(), kListed, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
        found = same_name(names[i], full);
    if (names != nullptr)
        XFreeFontNames(names);
    return found;
}

// A face and its two font sets, and which of them each set of the locale
// takes first.
struct Face {
    std::string full;
    std::string bases[kLevels];
    std::string added;  // the sets the scaled font set adds, for the trace
    CharsetCover cover;
    XFontSet scaled = nullptr;  // made here
    bool tried = false;
};

std::map<std::string, std::unique_ptr<Face>> faces;  // by full name

// What a face's sets take, worked out set by set: the face's own fonts in
// other sets and the other fonts of its size that need no scaling, by name.
struct Choices {
    std::vector<std::string> own, sized;
    bool ownScaled = false;  // the face in some set is scaled
    std::vector<CharsetCover::Charset> order;
    std::string added;

    void take(std::vector<std::string>& names, const std::string& name)
    {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
};

// The level of one set of the locale for the face: what the scaled font set
// takes for it (the face in it, else any font of its size) and whether the
// display must scale that.
void choose(Display* display, const std::string& full, const std::string& charset,
            Choices& c)
{
    if (same_name(charset, font_name_field(full, 13) + "-" + font_name_field(full, 14))) {
        c.order.push_back({charset, kFirst});
        return;
    }
    std::string chosen = first_listed(display, in_charset(full, charset));
    bool ownFace = !chosen.empty();
    std::string sized = any_face_of_size(full);
    if (!ownFace && !sized.empty())
        chosen = first_listed(display, in_charset(sized, charset));
    // No font of that size at all: no font set has one.
    int level = chosen.empty() || unscaled(display, chosen) ? kFirst : kScaled;
    c.order.push_back({charset, level});
    if (level == kScaled) {
        c.ownScaled = c.ownScaled || ownFace;
        c.added += (c.added.empty() ? "" : " ") + charset;
    } else if (!chosen.empty()) {
        c.take(ownFace ? c.own : c.sized, chosen);
    }
}

// The face's base names and levels from the choices.
void settle(Face& face, Choices& c)
{
    // Fewer base names make a font set sooner: the face's wildcard where it
    // takes no scaled font. Xlib asks the display about every name before
    // the one that gives a set its font (twice for a full name of another
    // set), so the wildcard, which gives the face's own sets theirs at the
    // first asking, goes first and the full name last.
    bool wildcard = !c.ownScaled && !c.own.empty();
    if (wildcard)
        c.own = {any_charset(face.full)};
    std::string first = wildcard ? "" : face.full;
    for (const auto* names : {&c.own, &c.sized})
        for (const std::string& name : *names)
            first += (first.empty() ? "" : ",") + name;
    face.bases[kFirst] = wildcard ? first + "," + face.full : first;
    std::string sized = any_face_of_size(face.full);
    face.bases[kScaled] =
        any_charset(face.full) + (sized.empty() ? "" : "," + sized) + "," + face.full;
    face.added = c.added;
    // A size without ASCII's set unscaled (a face in another set): the
    // first font set is the scaled one, as it would draw ASCII with no font
    // otherwise.
    for (const CharsetCover::Charset& set : c.order)
        if (same_name(set.name, "iso8859-1") && set.level == kScaled) {
            face.bases[kFirst] = face.bases[kScaled];
            face.added.clear();
        }
    if (face.bases[kFirst] == face.bases[kScaled])
        for (CharsetCover::Charset& set : c.order)
            set.level = kFirst;
    face.cover = CharsetCover(c.order);
}

// The face of the font, its font sets worked out on first use; null when
// the display does not know the font.
Face* face_of(Display* display, const char* font_name)
{
    if (display == nullptr || font_name == nullptr || *font_name == '\0')
        return nullptr;
    std::string full = font_full_name(display, font_name);
    if (full.empty())
        return nullptr;
    auto known = faces.find(full);
    if (known != faces.end())
        return known->second.get();
    auto face = std::make_unique<Face>();
    face->full = full;
    Choices choices;
    for (const std::string& charset : locale_charsets(display))
        choose(display, full, charset, choices);
    settle(*face, choices);
    TraceLine("font set of %s: first %s; scaled adds %s\n", full.c_str(),
              face->bases[kFirst].c_str(), face->added.empty() ? "nothing" : face->added.c_str());
    return faces.emplace(full, std::move(face)).first->second.get();
}

// The face's scaled font set, made on first need; null when it cannot be.
XFontSet scaled_set(Display* display, Face* face)
{
    if (!face->tried) {
        face->tried = true;
        char** missing = nullptr;
        int count = 0;
        char* fallback = nullptr;
        face->scaled =
            XCreateFontSet(display, face->bases[kScaled].c_str(), &missing, &count, &fallback);
        if (missing != nullptr)
            XFreeStringList(missing);
        TraceLine("font set of %s: made scaled, adding %s\n", face->full.c_str(),
                  face->added.empty() ? "nothing" : face->added.c_str());
    }
    return face->scaled;
}

// The face one of whose font sets this is (by its base names), and which;
// null for a font set of other base names.
Face* set_face(XFontSet set, int* level)
{
    std::string bases = XBaseFontNameListOfFontSet(set);
    std::replace(bases.begin(), bases.end(), ';', ',');
    for (auto& known : faces)
        for (int l = kFirst; l < kLevels; ++l)
            if (bases == known.second->bases[l]) {
                *level = l;
                return known.second.get();
            }
    return nullptr;
}

// The face whose first font set this is; null for the scaled one and a
// font set of other base names, which is taken to have what it has.
Face* first_set_face(XFontSet set)
{
    int level = kFirst;
    Face* face = set_face(set, &level);
    return face != nullptr && level == kFirst && face->bases[kFirst] != face->bases[kScaled]
               ? face
               : nullptr;
}

}  // namespace

const std::vector<std::string>& locale_charsets(Display* display)
{
    static std::vector<std::string> sets;
    static bool asked = false;
    if (asked)
        return sets;
    asked = true;
    XOM om = XOpenOM(display, nullptr, nullptr, nullptr);
    if (om == nullptr)
        return sets;
    XOMCharSetList list{};
    if (XGetOMValues(om, XNRequiredCharSet, &list, nullptr) == nullptr)
        for (int i = 0; i < list.charset_count; ++i)
            sets.emplace_back(list.charset_list[i]);
    XCloseOM(om);
    return sets;
}

std::string face_base_names(Display* display, const char* font_name, int level)
{
    Face* face = face_of(display, font_name);
    if (face != nullptr && level == FONT_SET_WHOLE)
        level = face->added.empty() ? kFirst : kScaled;
    return face != nullptr && level >= kFirst && level < kLevels ? face->bases[level] : "";
}

XFontSet face_set_for_charset(Display* display, XFontSet current, int charset)
{
    Face* face = first_set_face(current);
    return face != nullptr && face->cover.level(charset) > kFirst ? scaled_set(display, face)
                                                                   : nullptr;
}

XFontSet face_set_for_text(Display* display, XFontSet current, const std::string& utf8)
{
    Face* face = first_set_face(current);
    return face != nullptr && face->cover.level_of(utf8) > kFirst ? scaled_set(display, face)
                                                                  : nullptr;
}

std::string font_set_face_name(Display* display, XFontSet set)
{
    int level = kFirst;
    if (Face* face = set_face(set, &level))
        return face->full;
    std::string bases = XBaseFontNameListOfFontSet(set);
    return font_full_name(display, bases.substr(0, bases.find_first_of(",;")).c_str());
}
