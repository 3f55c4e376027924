// Shown text measured, cut and filled in terminal cells, unit by unit: a
// character with the marks drawn on it, a written-out backslash, or the
// written-out bytes of one character.
#include "runtime/terminal_text.h"

#include <climits>
#include <cwchar>
#include <vector>

#include "runtime/visible.h"

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The byte a written-out "\xNN" at i names, or -1.
int writtenByte(const std::string& s, size_t i)
{
    if (i + 4 > s.size() || s[i] != '\\' || s[i + 1] != 'x')
        return -1;
    int high = hexDigit(s[i + 2]), low = hexDigit(s[i + 3]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The written-out bytes from i on that make one character of the locale
// (a right-to-left override's three under UTF-8): their number, 1 at least.
size_t writtenCharacter(const std::string& s, size_t i)
{
    std::string bytes;
    for (size_t at = i; bytes.size() < MB_LEN_MAX; at += 4) {
        int byte = writtenByte(s, at);
        if (byte < 0)
            break;
        bytes += char(byte);
        wchar_t wc = 0;
        std::mbstate_t state{};
        size_t n = std::mbrtowc(&wc, bytes.data(), bytes.size(), &state);
        if (n == size_t(-2))
            continue;
        return n == bytes.size() ? bytes.size() : 1;
    }
    return 1;
}

struct Unit {
    size_t length;  // bytes of the shown text
    size_t cells;
};

// The unit of the shown text at i.
Unit unitAt(const std::string& s, size_t i, TerminalCharacters& walk)
{
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\')
        return {2, 2};
    if (writtenByte(s, i) >= 0) {
        size_t n = writtenCharacter(s, i);
        return {4 * n, 4 * n};
    }
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    TerminalCharacters::Character c = walk.next(p + i, s.size() - i);
    // Shown text holds only what stands; anything else takes a cell a byte.
    Unit unit{c.length, c.stands ? size_t(c.cells) : c.length};
    // The marks drawn on the character belong to it.
    while (c.stands && i + unit.length < s.size()) {
        TerminalCharacters look = walk;
        TerminalCharacters::Character mark = look.next(p + i + unit.length,
                                                       s.size() - i - unit.length);
        if (!mark.stands || mark.cells != 0)
            break;
        walk = look;
        unit.length += mark.length;
    }
    return unit;
}

std::vector<Unit> units(const std::string& s)
{
    std::vector<Unit> out;
    TerminalCharacters walk;
    for (size_t i = 0; i < s.size();) {
        Unit u = unitAt(s, i, walk);
        // A written-out form leaves nothing for a mark to stand on.
        if (s[i] == '\\')
            walk = TerminalCharacters();
        out.push_back(u);
        i += u.length;
    }
    return out;
}

// The first units of the text within the cells: their bytes and cells.
Unit fitting(const std::string& s, size_t cells)
{
    Unit taken{0, 0};
    for (const Unit& u : units(s)) {
        if (taken.cells + u.cells > cells)
            break;
        taken.length += u.length;
        taken.cells += u.cells;
    }
    return taken;
}

}  // namespace

size_t TerminalCells(const std::string& shown)
{
    size_t cells = 0;
    for (const Unit& u : units(shown))
        cells += u.cells;
    return cells;
}

std::string TerminalCut(const std::string& shown, size_t cells)
{
    return shown.substr(0, fitting(shown, cells).length);
}

std::string TerminalTail(const std::string& shown, size_t cells)
{
    std::vector<Unit> all = units(shown);
    size_t taken = 0, length = 0;
    for (auto u = all.rbegin(); u != all.rend() && taken + u->cells <= cells; ++u) {
        taken += u->cells;
        length += u->length;
    }
    return shown.substr(shown.size() - length);
}

std::string TerminalField(const std::string& shown, size_t cells, bool markCut)
{
    Unit whole = fitting(shown, cells);
    bool cut = whole.length < shown.size();
    if (cut && markCut && cells > 0) {
        Unit head = fitting(shown, cells - 1);
        return shown.substr(0, head.length) + std::string(cells - 1 - head.cells, ' ') + ">";
    }
    return shown.substr(0, whole.length) + std::string(cells - whole.cells, ' ');
}
