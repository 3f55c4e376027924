// Control characters made visible before text reaches the terminal.
#include "charui/visible.h"

#include <cstring>

#include "runtime/visible.h"

std::string visibleText(const char* text)
{
    std::string out;
    if (text == nullptr)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t left = std::strlen(text);
    size_t column = 0;
    while (left > 0) {
        size_t before = out.size();
        bool stands = false;
        size_t n = VisibleCharacter(p, left, &stands);
        if (*p == '\t') {
            do
                out += ' ';
            while ((column + (out.size() - before)) % 8 != 0);
        } else if (stands) {
            out.append(reinterpret_cast<const char*>(p), n);
        } else {
            for (size_t i = 0; i < n; ++i)
                AppendVisibleByte(out, p[i], VisibleForm::Caret);
        }
        column += out.size() - before;
        p += n;
        left -= n;
    }
    return out;
}
