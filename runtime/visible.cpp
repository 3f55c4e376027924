// Making outside text visible: which characters may stand, and their
// written-out forms.
#include "runtime/visible.h"

#include <cstdio>
#include <iterator>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <langinfo.h>

#include <unictype.h>
#include <unistr.h>

namespace {

// The length of the valid UTF-8 sequence at p (shortest forms only, no
// surrogates, nothing above U+10FFFF) and its code point; 0 for none.
size_t utf8Character(const unsigned char* p, size_t left, unsigned* cp)
{
    ucs4_t c = 0;
    int n = u8_mbtoucr(&c, p, left);
    *cp = c;
    return n > 0 ? size_t(n) : 0;
}

struct CodeRange {
    unsigned first, last;
};

bool inRanges(unsigned cp, const CodeRange* first, const CodeRange* last)
{
    for (const CodeRange* r = first; r != last; ++r)
        if (cp >= r->first && cp <= r->last)
            return true;
    return false;
}

// Code points that a terminal draws as a blank but that are none, so that
// a name holding one passes for one with a plain blank: the no-break
// spaces, the typographic spaces from the en quad to the hair space, the
// medium mathematical space, the Braille pattern blank and the ideographic
// space (the Hangul fillers never stand at all).
constexpr CodeRange kBlankLookAlikes[] = {
    {0x00A0, 0x00A0}, {0x2000, 0x200A}, {0x202F, 0x202F},
    {0x205F, 0x205F}, {0x2800, 0x2800}, {0x3000, 0x3000},
};

// The character at p as a terminal of the locale shows it: its length,
// whether it stands (after a character that takes room) and its cells.
TerminalCharacters::Character classify(const unsigned char* p, size_t left, bool utf8)
{
    unsigned char c = p[0];
    if (c < 0x80)
        return {1, c >= 0x20 && c != 0x7F, 1};
    size_t n = 0;
    wchar_t wc = 0;
    if (utf8) {
        unsigned cp = 0;
        n = utf8Character(p, left, &cp);
        wc = wchar_t(cp);
    } else {
        // The locale's own character set; wide characters are ISO 10646 code
        // points whatever it is (glibc), so the code points' rules hold for
        // all.
        std::mbstate_t state{};
        n = std::mbrtowc(&wc, reinterpret_cast<const char*>(p), left, &state);
        if (n == size_t(-1) || n == size_t(-2) || n == 0)
            n = 0;
    }
    if (n == 0)
        return {1, false, 1};
    int cells = wcwidth(wc);
    bool stands = !HiddenCodePoint(unsigned(wc)) && std::iswprint(wint_t(wc)) && cells >= 0;
    return {n, stands, stands ? cells : 0, stands && BlankLookAlike(unsigned(wc))};
}

}  // namespace

bool HiddenCodePoint(unsigned cp)
{
    return (cp >= 0x80 && cp <= 0x9F) || uc_is_property_default_ignorable_code_point(cp) ||
           cp == 0x2028 || cp == 0x2029;
}

bool BlankLookAlike(unsigned cp)
{
    return inRanges(cp, std::begin(kBlankLookAlikes), std::end(kBlankLookAlikes));
}

bool LocaleIsUtf8()
{
    const char* set = nl_langinfo(CODESET);
    return set != nullptr && std::strcmp(set, "UTF-8") == 0;
}

TerminalCharacters::Character TerminalCharacters::next(const unsigned char* p, size_t left)
{
    Character c = classify(p, left, utf8_);
    if (c.stands && c.cells == 0 && !base_)
        c.stands = false;
    // A mark stands on the character before it, and the next on both.
    if (!c.stands || c.cells > 0)
        base_ = c.stands;
    return c;
}

void AppendVisibleByte(std::string& out, unsigned char byte, VisibleForm form)
{
    if (form != VisibleForm::Caret) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", byte);
        out += hex;
        return;
    }
    if (byte >= 0x80) {
        out += "M-";
        byte = (unsigned char)(byte - 0x80);
    }
    if (byte < 0x20) {
        out += '^';
        out += char(byte + 64);
    } else if (byte == 0x7F) {
        out += "^?";
    } else {
        out += char(byte);
    }
}

namespace {

// Whether the caller's keep list holds this single byte (never the NUL).
bool keptByte(unsigned char byte, const char* keep, size_t kept)
{
    return kept > 0 && byte != 0 && std::memchr(keep, byte, kept) != nullptr;
}

// Where the written-out end of a name begins: its trailing blanks, or its
// last ">", which would pass for nothing or for the lists' cut mark.
size_t nameEnd(const unsigned char* p, size_t len)
{
    size_t end = len;
    while (end > 0 && p[end - 1] == ' ')
        --end;
    return end == len && len > 0 && p[len - 1] == '>' ? len - 1 : end;
}

}  // namespace

std::string MakeVisible(const char* data, size_t len, VisibleForm form, const char* keep)
{
    std::string out;
    out.reserve(len);
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    size_t kept = keep ? std::strlen(keep) : 0;
    bool name = form == VisibleForm::Escaped;
    bool doubled = name || form == VisibleForm::Quoted;
    size_t end = name ? nameEnd(p, len) : len;
    TerminalCharacters walk;
    for (size_t i = 0; i < len;) {
        TerminalCharacters::Character c = walk.next(p + i, len - i);
        bool stands = c.stands || (c.length == 1 && keptByte(p[i], keep, kept));
        if (name && (c.blankLookAlike || i >= end)) {
            stands = false;
            walk = TerminalCharacters();  // a written-out form: no mark on it
        }
        if (stands && doubled && p[i] == '\\') {
            out += "\\\\";
            walk = TerminalCharacters();  // a written-out form: no mark on it
        } else if (stands) {
            out.append(reinterpret_cast<const char*>(p + i), c.length);
        } else {
            for (size_t k = 0; k < c.length; ++k)
                AppendVisibleByte(out, p[i + k], form);
        }
        i += c.length;
    }
    return out;
}

std::string MakeVisible(const std::string& text, VisibleForm form, const char* keep)
{
    return MakeVisible(text.data(), text.size(), form, keep);
}

size_t WholeCharacters(const char* data, size_t len, size_t room)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    bool utf8 = LocaleIsUtf8();
    size_t end = 0;
    while (end < len) {
        size_t n = 1;
        if (p[end] >= 0x80 && utf8) {
            ucs4_t c = 0;
            int r = u8_mbtoucr(&c, p + end, len - end);
            if (r == -2)
                break;  // incomplete: the next piece may bring the rest
            n = r > 0 ? size_t(r) : 1;
        } else if (p[end] >= 0x80) {
            wchar_t wc = 0;
            std::mbstate_t state{};
            size_t r = std::mbrtowc(&wc, data + end, len - end, &state);
            if (r == size_t(-2))
                break;
            n = r == size_t(-1) || r == 0 ? 1 : r;
        }
        if (end + n > room)
            break;
        end += n;
    }
    return end;
}

size_t CharacterLength(const char* p, size_t left)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(p);
    if (left == 0 || bytes[0] < 0x80)
        return 1;
    size_t n = 0;
    if (LocaleIsUtf8()) {
        unsigned cp = 0;
        n = utf8Character(bytes, left, &cp);
    } else {
        wchar_t wc = 0;
        std::mbstate_t state{};
        n = std::mbrtowc(&wc, p, left, &state);
        if (n == size_t(-1) || n == size_t(-2))
            n = 0;
    }
    return n == 0 ? 1 : n;
}

std::string SplitLettersWrittenOut(const std::string& shown)
{
    std::string out;
    for (size_t i = 0; i < shown.size();) {
        const char* p = shown.data() + i;
        size_t n = CharacterLength(p, shown.size() - i);
        if (n > 1 && std::memchr(p + 1, '\\', n - 1) != nullptr) {
            for (size_t k = 0; k < n; ++k)
                AppendVisibleByte(out, (unsigned char)p[k], VisibleForm::Hex);
        } else {
            out.append(p, n);
        }
        i += n;
    }
    return out;
}

std::string ReadWrittenOut(const std::string& field)
{
    std::string out;
    const size_t size = field.size();
    for (size_t i = 0; i < size;) {
        const char* p = field.data() + i;
        size_t n = CharacterLength(p, size - i);
        bool escape = n == 1 && *p == '\\' && i + 1 < size;
        if (escape && p[1] == '\\') {
            out += '\\';
            i += 2;
            continue;
        }
        int high = escape && p[1] == 'x' && i + 3 < size ? HexDigitValue(p[2]) : -1;
        int low = high >= 0 ? HexDigitValue(p[3]) : -1;
        if (low >= 0) {
            if ((high | low) != 0)
                out += char(high * 16 + low);
            i += 4;
            continue;
        }
        out.append(p, n);
        i += n;
    }
    return out;
}

std::string CutToCharacters(const std::string& text, size_t room)
{
    if (text.size() <= room)
        return text;
    size_t end = 0;
    while (end < text.size()) {
        size_t n = CharacterLength(text.data() + end, text.size() - end);
        if (end + n > room)
            break;
        end += n;
    }
    return text.substr(0, end);
}

// ---- columns in X windows ------------------------------------------------------

namespace {

// The length of the character at p and the columns it takes; a byte the
// locale does not read as a character is one column.
size_t screenCharacter(const char* p, size_t left, std::mbstate_t* state, size_t* columns)
{
    wchar_t wc = 0;
    size_t n = std::mbrtowc(&wc, p, left, state);
    if (n == 0 || n == size_t(-1) || n == size_t(-2)) {
        *state = std::mbstate_t{};
        *columns = 1;
        return 1;
    }
    int width = wcwidth(wc);
    *columns = width < 0 ? 1 : size_t(width);
    return n;
}

}  // namespace

size_t ScreenColumns(const std::string& text)
{
    std::mbstate_t state{};
    size_t total = 0;
    for (size_t i = 0; i < text.size();) {
        size_t columns = 0;
        i += screenCharacter(text.data() + i, text.size() - i, &state, &columns);
        total += columns;
    }
    return total;
}

std::string ScreenField(const std::string& text, size_t columns)
{
    std::mbstate_t state{};
    size_t used = 0, end = 0;
    while (end < text.size()) {
        size_t width = 0;
        size_t n = screenCharacter(text.data() + end, text.size() - end, &state, &width);
        if (used + width > columns)
            break;
        used += width;
        end += n;
    }
    std::string field = text.substr(0, end);
    field.append(columns - used, ' ');
    return field;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
