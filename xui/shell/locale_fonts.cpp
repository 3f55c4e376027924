// Font sets for UTF-8 locales: the base names of a font's face in every
// character set, the general font list made of them, font lists of one
// font set, and the charset warning that would come with each; the full
// names of fonts and their fields.
#include "xui/shell/locale_fonts.h"

#include <cstring>

#include <X11/Xatom.h>

#include "runtime/visible.h"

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

// Any font of the full name's pixel size: "-*-*-*-*-*-*-14-*-*-*-*-*-*-*".
std::string any_face_of_size(const std::string& full)
{
    std::string size = font_name_field(full, 7);
    if (size.empty() || size == "*" || size == "0")
        return "";
    return "-*-*-*-*-*-*-" + size + "-*-*-*-*-*-*-*";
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

}  // namespace

std::string font_set_base_names(Display* display, const char* font_name)
{
    if (display == nullptr || font_name == nullptr || *font_name == '\0')
        return "";
    std::string full = font_full_name(display, font_name);
    if (full.empty())
        return "";
    // Each character set takes the first name that has a font of it: the
    // face, else any font of its size. A set without any font is drawn
    // with the font of the first (Latin) set, which would show JIS codes
    // as Latin letters: "打" as "BG".
    std::string bases = full + "," + any_charset(full);
    std::string sized = any_face_of_size(full);
    return sized.empty() ? bases : bases + "," + sized;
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
    if (!LocaleIsUtf8() || database == nullptr || *database == nullptr)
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
    if (!LocaleIsUtf8())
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
    XmFontListEntry entry =
        XmFontListEntryCreate(const_cast<char*>(tag), XmFONT_IS_FONTSET, set);
    XmFontList list = XmFontListAppendEntry(nullptr, entry);
    XmFontListEntryFree(&entry);
    return list;
}

void quiet_missing_charsets(XtAppContext context)
{
    previousWarning = XtAppSetWarningMsgHandler(context, warning_without_charsets);
}
