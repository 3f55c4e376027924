// Control characters made visible before text reaches the terminal.
#include "charui/visible.h"

namespace {

// The length of the valid UTF-8 sequence at p (2 to 4), or 0.
size_t utf8Length(const unsigned char* p)
{
    size_t n = 0;
    if (p[0] >= 0xC2 && p[0] <= 0xDF)
        n = 2;
    else if (p[0] >= 0xE0 && p[0] <= 0xEF)
        n = 3;
    else if (p[0] >= 0xF0 && p[0] <= 0xF4)
        n = 4;
    for (size_t i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return n;
}

void addC1(std::string& out, unsigned code)
{
    out += "M-^";
    out += char(code - 0x80 + 64);
}

}  // namespace

std::string visibleText(const char* text)
{
    std::string out;
    if (text == nullptr)
        return out;
    size_t column = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != '\0') {
        unsigned char c = *p;
        size_t before = out.size();
        if (c == '\t') {
            do
                out += ' ';
            while ((column + (out.size() - before)) % 8 != 0);
            ++p;
        } else if (c < 0x20) {
            out += '^';
            out += char(c + 64);
            ++p;
        } else if (c == 0x7F) {
            out += "^?";
            ++p;
        } else if (c < 0x80) {
            out += char(c);
            ++p;
        } else if (size_t n = utf8Length(p)) {
            if (n == 2 && p[0] == 0xC2 && p[1] < 0xA0)
                addC1(out, p[1]);
            else
                out.append(reinterpret_cast<const char*>(p), n);
            p += n;
        } else if (c < 0xA0) {
            addC1(out, c);
            ++p;
        } else {
            out += char(c);  // a byte of a single-byte character set
            ++p;
        }
        column += out.size() - before;
    }
    return out;
}
