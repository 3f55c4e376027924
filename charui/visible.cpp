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
    size_t cells = 0;
    TerminalCharacters walk;
    while (left > 0) {
        TerminalCharacters::Character c = walk.next(p, left);
        // Tab stops count from the start of the text, and a tab at a multiple of 8 adds eight
        // blanks; when "ab" takes two cells, "ab\t" adds six.
        if (*p == '\t') {
            do
                out += ' ';
            while (++cells % 8 != 0);
        } else if (c.stands) {
            out.append(reinterpret_cast<const char*>(p), c.length);
            cells += size_t(c.cells);
        } else {
            for (size_t i = 0; i < c.length; ++i)
                AppendVisibleByte(out, p[i], VisibleForm::Hex);
            // A byte that may not stand counts four cells, the width of its "\xNN" form.
            cells += 4 * c.length;
        }
        p += c.length;
        left -= c.length;
    }
    return out;
}
