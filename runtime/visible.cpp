// Making outside text visible: which characters may stand, and their
// written-out forms.
#include "runtime/visible.h"

#include <cstdio>
#include <cstring>
#include <langinfo.h>

namespace {

bool continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at p (2 to 4; shortest forms only,
// no surrogates, nothing above U+10FFFF), or 0.
size_t utf8Length(const unsigned char* p, size_t left)
{
    unsigned char c = p[0];
    size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    }
    if (n == 0 || left < n || p[1] < low || p[1] > high)
        return 0;
    for (size_t i = 2; i < n; ++i)
        if (!continuation(p[i]))
            return 0;
    return n;
}

// The code point of a valid sequence of n bytes.
unsigned codePoint(const unsigned char* p, size_t n)
{
    unsigned cp = p[0] & (0x7F >> n);
    for (size_t i = 1; i < n; ++i)
        cp = (cp << 6) | (p[i] & 0x3F);
    return cp;
}

// C1 controls and the bidirectional embeddings, overrides and isolates.
bool hiddenCodePoint(unsigned cp)
{
    return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

size_t classify(const unsigned char* p, size_t left, bool utf8, bool* stands)
{
    unsigned char c = p[0];
    if (c < 0x80) {
        *stands = c >= 0x20 && c != 0x7F;
        return 1;
    }
    size_t n = utf8 ? utf8Length(p, left) : 0;
    if (n == 0) {
        *stands = false;
        return 1;
    }
    *stands = !hiddenCodePoint(codePoint(p, n));
    return n;
}

}  // namespace

bool LocaleIsUtf8()
{
    const char* set = nl_langinfo(CODESET);
    return set != nullptr && std::strcmp(set, "UTF-8") == 0;
}

size_t VisibleCharacter(const unsigned char* p, size_t left, bool* stands)
{
    return classify(p, left, LocaleIsUtf8(), stands);
}

void AppendVisibleByte(std::string& out, unsigned char byte, VisibleForm form)
{
    if (form == VisibleForm::Hex) {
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

std::string MakeVisible(const char* data, size_t len, VisibleForm form, const char* keep)
{
    std::string out;
    out.reserve(len);
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    size_t kept = keep ? std::strlen(keep) : 0;
    bool utf8 = LocaleIsUtf8();
    for (size_t i = 0; i < len;) {
        bool stands = false;
        size_t n = classify(p + i, len - i, utf8, &stands);
        if (!stands && n == 1 && kept > 0 && p[i] != 0 && std::memchr(keep, p[i], kept) != nullptr)
            stands = true;
        if (stands)
            out.append(reinterpret_cast<const char*>(p + i), n);
        else
            for (size_t k = 0; k < n; ++k)
                AppendVisibleByte(out, p[i + k], form);
        i += n;
    }
    return out;
}

std::string MakeVisible(const std::string& text, VisibleForm form, const char* keep)
{
    return MakeVisible(text.data(), text.size(), form, keep);
}
