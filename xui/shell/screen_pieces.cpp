// screen_pieces: what of outside text stands as typed in the X windows and
// what is written out.
#include "xui/shell/screen_pieces.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <langinfo.h>

#include <unistr.h>

#include "runtime/visible.h"
#include "xui/shell/stacked_marks.h"

size_t decode_utf8(const unsigned char* p, size_t left, char32_t* c)
{
    ucs4_t code = 0;
    int n = u8_mbtoucr(&code, p, left);
    *c = n > 0 ? char32_t(code) : char32_t(0xFFFD);
    return n > 0 ? size_t(n) : 1;
}

ScreenCoding screen_coding()
{
    if (LocaleIsUtf8())
        return ScreenCoding::Utf8;
    const char* set = nl_langinfo(CODESET);
    bool eightBit = set == nullptr || std::strcmp(set, "ANSI_X3.4-1968") == 0 ||
                    std::strcmp(set, "ISO-8859-1") == 0;
    return eightBit ? ScreenCoding::Latin1 : ScreenCoding::Locale;
}

namespace {

// One character of the text as the coding reads it; a byte of no
// character is one byte long and not valid.
struct Read {
    size_t length;
    char32_t code;
    bool valid;
};

Read read_character(const unsigned char* p, size_t left, ScreenCoding coding)
{
    if (p[0] < 0x80 || coding == ScreenCoding::Latin1)
        return {1, p[0], true};
    if (coding == ScreenCoding::Utf8) {
        char32_t c = 0;
        size_t n = decode_utf8(p, left, &c);
        return {n, c, !(c == 0xFFFD && n == 1)};
    }
    // The C library's wide characters are ISO 10646 code points whatever
    // the locale's set.
    std::mbstate_t state{};
    wchar_t wc = 0;
    size_t n = std::mbrtowc(&wc, reinterpret_cast<const char*>(p), left, &state);
    if (n == 0 || n == size_t(-1) || n == size_t(-2))
        return {1, 0xFFFD, false};
    return {n, char32_t(wc), true};
}

class Pieces {
public:
    explicit Pieces(size_t reserve) { typed_.reserve(reserve); }
    void stand(const char* p, size_t n) { typed_.append(p, n); }
    void write(const char* form, const char* bytes, size_t n)
    {
        flush();
        pieces_.push_back(ScreenPiece{form, true, std::string(bytes, n)});
    }
    std::vector<ScreenPiece> done()
    {
        flush();
        return std::move(pieces_);
    }

private:
    void flush()
    {
        if (!typed_.empty())
            pieces_.push_back(ScreenPiece{std::move(typed_), false});
        typed_.clear();
    }
    std::string typed_;
    std::vector<ScreenPiece> pieces_;
};

// The written-out form of a character: its code point, or under C and
// ISO 8859-1 its byte.
void character_form(char* form, size_t size, char32_t c, ScreenCoding coding)
{
    if (coding == ScreenCoding::Latin1)
        std::snprintf(form, size, "\\x%02x", unsigned(c));
    else
        std::snprintf(form, size, "<U+%04X>", unsigned(c));
}

// Whether the character (its first byte b) is written out, by the rule
// and its place (trailing: among the text's trailing blanks); its form.
bool written_out(const Read& r, unsigned char b, ScreenCoding coding, const ScreenRule& rule,
                 bool trailing, char (&form)[16])
{
    if (b < 0x80 && (b < 0x20 || b == 0x7F)) {
        const char* keep = rule.keep ? rule.keep : "";
        if (b != 0 && std::strchr(keep, b) != nullptr)
            return false;
        std::snprintf(form, sizeof form, "^%c", b == 0x7F ? '?' : char(b + 64));
        return true;
    }
    if (!r.valid || (coding == ScreenCoding::Latin1 && b >= 0x80 && b < 0xA0)) {
        std::snprintf(form, sizeof form, "\\x%02x", b);
        return true;
    }
    if ((coding != ScreenCoding::Latin1 && HiddenCodePoint(unsigned(r.code))) ||
        (rule.name && (trailing || BlankLookAlike(unsigned(r.code))))) {
        character_form(form, sizeof form, r.code, coding);
        return true;
    }
    return false;
}

}  // namespace

std::vector<ScreenPiece> screen_pieces(const char* data, size_t len, ScreenCoding coding,
                                       const ScreenRule& rule)
{
    Pieces out(len);
    if (data == nullptr)
        return out.done();
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    // Under the name rule the trailing blanks are written out.
    size_t end = len;
    while (rule.name && end > 0 && p[end - 1] == ' ')
        --end;
    StackedMarks stacked;
    char form[16];
    for (size_t i = 0; i < len;) {
        Read r = read_character(p + i, len - i, coding);
        bool stands = !written_out(r, p[i], coding, rule, i >= end, form);
        if (rule.name && coding != ScreenCoding::Latin1 && stands && is_mark(r.code)) {
            if (stacked.written_out(r.code)) {
                stands = false;
                character_form(form, sizeof form, r.code, coding);
            }
        } else if (rule.name) {
            stacked.base(r.code, stands);
        }
        if (stands)
            out.stand(data + i, r.length);
        else
            out.write(form, data + i, r.length);
        i += r.length;
    }
    return out.done();
}

std::string screen_joined(const char* data, size_t len, ScreenCoding coding,
                          const ScreenRule& rule)
{
    std::string joined;
    for (const ScreenPiece& piece : screen_pieces(data, len, coding, rule))
        joined += piece.text;
    return joined;
}

std::string typed_utf8(const std::string& typed, ScreenCoding coding)
{
    if (coding == ScreenCoding::Utf8)
        return typed;
    std::string out;
    out.reserve(typed.size() * 2);
    const auto* p = reinterpret_cast<const unsigned char*>(typed.data());
    for (size_t i = 0; i < typed.size();) {
        Read r = read_character(p + i, typed.size() - i, coding);
        uint8_t bytes[6];
        int n = u8_uctomb(bytes, r.code, sizeof bytes);
        if (n > 0)
            out.append(reinterpret_cast<const char*>(bytes), size_t(n));
        i += r.length;
    }
    return out;
}
