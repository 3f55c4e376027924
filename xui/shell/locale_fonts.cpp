// Font sets for the locales but C and ISO 8859-1: the general font list made
// of the faces' font sets, font lists of one font set, and the charset
// warning that would come with each; the full names of fonts and their
// fields.
#include "xui/shell/locale_fonts.h"

#include <cstring>

#include <X11/Xatom.h>
#include <Xm/Display.h>

#include "xui/shell/locale_faces.h"
#include "xui/shell/screen_pieces.h"

namespace {

constexpr int kNameFields = 14;  // of a full font name, each after a '-'

int count_fields(const std::string& name)
{
    int fields = 0;
    for (char c : name)
        if (c == '-')
            ++fields;
    return fields;
}

bool is_full_name(const std::string& name)
{
    return !name.empty() && name[0] == '-' && count_fields(name) == kNameFields;
}

}  // namespace

std::string font_name_field(const std::string& full, int field)
{
    if (!is_full_name(full) || field < 1 || field > kNameFields)
        return "";
    size_t start = 0;
    for (int f = 0; f < field; ++f)
        start = full.find('-', start) + 1;
    size_t end = full.find('-', start);
    return full.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string font_full_name(Display* display, const char* name)
{
    if (is_full_name(name))
        return name;
    XFontStruct* font = XLoadQueryFont(display, name);
    if (font == nullptr)
        return "";
    std::string full;
    unsigned long atom = 0;
    if (XGetFontProperty(font, XA_FONT, &atom)) {
        if (char* text = XGetAtomName(display, Atom(atom))) {
            full = text;
            XFree(text);
        }
    }
    XFreeFont(display, font);
    return is_full_name(full) ? full : "";
}

namespace {

std::string trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// One entry of a font-list value as a font set entry, or as it was.
std::string font_set_entry(Display* display, const std::string& entry)
{
    std::string e = trimmed(entry);
    if (e.find(':') != std::string::npos)
        return e;
    size_t equals = e.find('=');
    std::string name = e.substr(0, equals);
    std::string tag = equals == std::string::npos ? "" : e.substr(equals + 1);
    std::string bases = font_set_base_names(display, name.c_str());
    if (bases.empty())
        return e;
    for (char& c : bases)
        if (c == ',')
            c = ';';
    return bases + ":" + tag;
}

XtErrorMsgHandler previousWarning = nullptr;

void warning_without_charsets(String name, String type, String class_name, String text,
                              String* params, Cardinal* count)
{
    if (name != nullptr && std::strcmp(name, "missingCharsetList") == 0)
        return;
    if (previousWarning != nullptr)
        previousWarning(name, type, class_name, text, params, count);
}

// A font list of one rendition of the font set with the tag.
XmFontList font_set_list(Display* display, XFontSet set, const char* tag)
{
    Arg args[2];
    XtSetArg(args[0], XmNfontType, XmFONT_IS_FONTSET);
    XtSetArg(args[1], XmNfont, set);
    XmRendition r = XmRenditionCreate(XmGetXmDisplay(display), const_cast<char*>(tag), args, 2);
    XmFontList list = XmRenderTableAddRenditions(nullptr, &r, 1, XmMERGE_NEW);
    XmRenditionFree(r);
    return list;
}

}  // namespace

bool locale_draws_with_font_sets()
{
    return screen_coding() != ScreenCoding::Latin1;
}

std::string font_set_base_names(Display* display, const char* font_name)
{
    // Under UTF-8 what needs the scaled font set gets it as it is drawn;
    // another locale's few sets are all its text is written in.
    int level = screen_coding() == ScreenCoding::Utf8 ? FONT_SET_FIRST : FONT_SET_WHOLE;
    return face_base_names(display, font_name, level);
}

std::string font_set_resource(Display* display, const char* value)
{
    std::string out;
    std::string rest = value != nullptr ? value : "";
    for (;;) {
        size_t comma = rest.find(',');
        out += font_set_entry(display, rest.substr(0, comma));
        if (comma == std::string::npos)
            return out;
        out += ',';
        rest = rest.substr(comma + 1);
    }
}

void use_locale_font_sets(Display* display, XrmDatabase* database, const char* class_name)
{
    if (!locale_draws_with_font_sets() || database == nullptr || *database == nullptr)
        return;
    std::string name = std::string(class_name) + ".fontList";
    std::string klass = std::string(class_name) + ".FontList";
    char* type = nullptr;
    XrmValue value{};
    if (!XrmGetResource(*database, name.c_str(), klass.c_str(), &type, &value) ||
        value.addr == nullptr)
        return;
    std::string before(static_cast<const char*>(value.addr));
    std::string after = font_set_resource(display, before.c_str());
    if (after != before)
        XrmPutStringResource(database, (std::string(class_name) + "*fontList").c_str(),
                             after.c_str());
}

XmFontList locale_font_set_list(Display* display, const char* font_name, const char* tag)
{
    if (!locale_draws_with_font_sets())
        return nullptr;
    std::string bases = font_set_base_names(display, font_name);
    if (bases.empty())
        return nullptr;
    char** missing = nullptr;
    int count = 0;
    char* fallback = nullptr;
    XFontSet set = XCreateFontSet(display, bases.c_str(), &missing, &count, &fallback);
    if (missing != nullptr)
        XFreeStringList(missing);
    if (set == nullptr)
        return nullptr;
    // A rendition, not a font-list entry: the toolkit would draw text of
    // any tag with an entry, the sets' tags too, without asking the display.
    return font_set_list(display, set, tag);
}

void quiet_missing_charsets(XtAppContext context)
{
    previousWarning = XtAppSetWarningMsgHandler(context, warning_without_charsets);
}
