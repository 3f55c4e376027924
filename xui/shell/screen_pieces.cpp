// screen_pieces: what of outside text stands as typed in the X windows and
// what is written out.
#include "xui/shell/screen_pieces.h"

#include <cstdio>
#include <cstring>

#include <unictype.h>

size_t decode_utf8(const unsigned char* p, size_t left, char32_t* c)
{
    unsigned char b = p[0];
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || n > left) {
        *c = 0xFFFD;
        return 1;
    }
    char32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            *c = 0xFFFD;
            return 1;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = cp >= least[n] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    *c = valid ? cp : 0xFFFD;
    return valid ? n : 1;
}

namespace {

// A code point of a valid sequence that is written out: C1 controls, what
// draws as nothing, and what breaks a line.
bool hidden(char32_t c)
{
    return (c >= 0x80 && c <= 0x9F) || uc_is_property_default_ignorable_code_point(c) ||
           c == 0x2028 || c == 0x2029;
}

class Pieces {
public:
    explicit Pieces(size_t reserve) { typed_.reserve(reserve); }
    void stand(const char* p, size_t n) { typed_.append(p, n); }
    void write(const char* form)
    {
        flush();
        pieces_.push_back(ScreenPiece{form, true});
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

}  // namespace

std::vector<ScreenPiece> screen_pieces(const char* data, size_t len, bool utf8, const char* keep)
{
    Pieces out(len);
    if (data == nullptr)
        return out.done();
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    size_t kept = keep ? std::strlen(keep) : 0;
    char form[16];
    for (size_t i = 0; i < len;) {
        unsigned char b = p[i];
        if (b < 0x80) {
            bool stands = (b >= 0x20 && b != 0x7F) ||
                          (b != 0 && kept > 0 && std::memchr(keep, b, kept) != nullptr);
            if (stands)
                out.stand(data + i, 1);
            else {
                std::snprintf(form, sizeof form, "^%c", b == 0x7F ? '?' : char(b + 64));
                out.write(form);
            }
            ++i;
            continue;
        }
        char32_t c = 0;
        size_t n = utf8 ? decode_utf8(p + i, len - i, &c) : 1;
        if (utf8 && c == 0xFFFD && n == 1) {
            std::snprintf(form, sizeof form, "\\x%02x", b);
            out.write(form);
        } else if (utf8 && hidden(c)) {
            std::snprintf(form, sizeof form, "<U+%04X>", unsigned(c));
            out.write(form);
        } else if (!utf8 && b < 0xA0) {
            std::snprintf(form, sizeof form, "\\x%02x", b);
            out.write(form);
        } else {
            out.stand(data + i, n);
        }
        i += n;
    }
    return out.done();
}

std::string screen_joined(const char* data, size_t len, bool utf8, const char* keep)
{
    std::string joined;
    for (const ScreenPiece& piece : screen_pieces(data, len, utf8, keep))
        joined += piece.text;
    return joined;
}
