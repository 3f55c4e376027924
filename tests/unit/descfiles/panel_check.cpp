// Structural and layout check of oppanel.def lines.
//
// Line format (all numbers decimal, blank-separated):
//   header  rows columns screens leds keys sounds
//   screen  rows columns col row x y textlen textoff attrlen attroff maps fonts
//   led     col row six-picture-numbers oneofmany len off maps lcol lrow label
//   key     flag code col row six-picture-numbers lcol lrow label
//   sound   len off maps
// each screen, LED and sound followed by its map lines "raw state". The text
// fields (fonts, labels) run from their first word to the end of the line.
//
// Layout rules of the installed panels: every element lies on the character
// grid and no two elements share a cell (the character panel keeps the first
// character written to a cell); text spans and attribute spans do not
// overlap and leave no gaps; key codes are unique; map states use the state
// bits the front ends know.
#include "tests/unit/descfiles/panel_check.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace {

struct Checker {
    char** lines;
    size_t at = 0;
    std::vector<std::string>& problems;
    PanelSummary& s;
    std::map<std::pair<int, int>, std::string> cells;
    std::vector<std::pair<int, int>> textSpans, attributeSpans;

    const char* next()
    {
        const char* line = lines[at];
        if (!line || !*line)
            return nullptr;
        ++at;
        return line;
    }
    void fail(const std::string& what) { problems.push_back(what); }

    // The text from the n-th blank-separated word to the end of the line, as
    // the reader finds it: the first place the word's text occurs in the line.
    std::string restFrom(const char* line, int n)
    {
        const char* p = line;
        for (int i = 0; i < n; ++i) {
            p += strspn(p, " ");
            p += strcspn(p, " ");
        }
        p += strspn(p, " ");
        std::string word(p, strcspn(p, " "));
        const char* found = strstr(line, word.c_str());
        if (found != p)
            fail(std::string("text field found early in line: ") + line);
        return p;
    }

    void claim(int col, int row, const std::string& who)
    {
        if (col < 0 || row < 0 || col >= s.gridColumns || row >= s.gridRows) {
            fail(who + " outside the grid at " + std::to_string(col) + "," + std::to_string(row));
            return;
        }
        auto [it, fresh] = cells.emplace(std::make_pair(col, row), who);
        if (!fresh)
            fail(who + " shares cell " + std::to_string(col) + "," + std::to_string(row) + " with " +
                 it->second);
    }
    void claimText(int col, int row, const std::string& text, const std::string& who)
    {
        for (size_t i = 0; i < text.size(); ++i)
            claim(col + int(i), row, who);
    }

    // Reads m map lines; every state must be one the front ends draw.
    void maps(int m, bool led, const std::string& who)
    {
        for (int i = 0; i < m; ++i) {
            const char* line = next();
            int raw, state;
            if (!line || sscanf(line, "%d %d", &raw, &state) != 2) {
                fail(who + ": map line " + std::to_string(i + 1) + " missing");
                return;
            }
            int allowed = led ? (0x01 | 0x02 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100) : (0x01 | 0x02 | 0x04);
            if (raw <= 0 || state <= 0 || (state & ~allowed))
                fail(who + ": map " + line);
        }
    }

    void run()
    {
        const char* header = next();
        if (!header || sscanf(header, "%d %d %d %d %d %d", &s.gridRows, &s.gridColumns, &s.screens,
                              &s.leds, &s.keys, &s.sounds) != 6) {
            fail("header");
            return;
        }
        if (s.screens < 1)
            fail("a panel needs a screen");
        for (int i = 0; i < s.screens && problems.empty(); ++i) {
            std::string who = "screen " + std::to_string(i);
            const char* line = next();
            int v[11];
            char word[256];
            if (!line || sscanf(line, "%d %d %d %d %d %d %d %d %d %d %d %255s", &v[0], &v[1], &v[2],
                                &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], word) != 12) {
                fail(who + " line");
                return;
            }
            int rows = v[0], cols = v[1], col = v[2], row = v[3];
            std::string fonts = restFrom(line, 11);
            size_t comma = fonts.find(',');
            if (comma == std::string::npos || comma == 0 || comma + 1 == fonts.size())
                fail(who + ": fonts " + fonts);
            if (v[6] != rows * cols || v[8] != rows * cols)
                fail(who + ": spans do not match its cells");
            textSpans.push_back({v[7], v[6]});
            attributeSpans.push_back({v[9], v[8]});
            for (int r = -1; r <= rows; ++r)
                for (int c = -1; c <= cols; ++c)
                    claim(col + c, row + r, who);  // cells and the box around them
            maps(v[10], false, who);
        }
        for (int i = 0; i < s.leds && problems.empty(); ++i) {
            std::string who = "LED " + std::to_string(i);
            const char* line = next();
            int v[14];
            char word[256];
            if (!line || sscanf(line, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %255s", &v[0], &v[1],
                                &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                                &v[11], &v[12], &v[13], word) != 15) {
                fail(who + " line");
                return;
            }
            std::string label = restFrom(line, 14);
            s.labels.push_back(label);
            if (v[9] != 1)
                fail(who + ": a light has one state byte");
            attributeSpans.push_back({v[10], v[9]});
            claim(v[0], v[1], who);
            if (label != "*")
                claimText(v[12], v[13], label, who + " label");
            maps(v[11], true, who);
        }
        std::set<int> codes;
        for (int i = 0; i < s.keys && problems.empty(); ++i) {
            std::string who = "key " + std::to_string(i + 1);
            const char* line = next();
            int v[12];
            char word[256];
            if (!line || sscanf(line, "%d %d %d %d %d %d %d %d %d %d %d %d %255s", &v[0], &v[1], &v[2],
                                &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11],
                                word) != 13) {
                fail(who + " line");
                return;
            }
            std::string label = restFrom(line, 12);
            s.labels.push_back(label);
            if (!codes.insert(v[1]).second)
                fail(who + ": key code used twice");
            // The character panel writes "[n]" from the cell left of the key.
            claimText(v[2] - 1, v[3], "[" + std::to_string(i + 1) + "]", who);
            if (label != "*")
                claimText(v[10], v[11], label, who + " label");
        }
        for (int i = 0; i < s.sounds && problems.empty(); ++i) {
            const char* line = next();
            int len, off, m;
            if (!line || sscanf(line, "%d %d %d", &len, &off, &m) != 3) {
                fail("sound line");
                return;
            }
            maps(m, false, "sound " + std::to_string(i));
        }
        if (problems.empty() && lines[at] && *lines[at])
            fail(std::string("lines after the last group: ") + lines[at]);
        s.textLength = covered(textSpans, "text");
        s.attributeLength = covered(attributeSpans, "attribute");
    }

    // The length the spans cover from 0; they must neither overlap nor leave gaps.
    int covered(std::vector<std::pair<int, int>> spans, const char* what)
    {
        std::vector<int> uses;
        int end = 0;
        for (auto [off, len] : spans) {
            if (off < 0 || len < 1) {
                fail(std::string(what) + " span without bytes");
                continue;
            }
            if (off + len > int(uses.size()))
                uses.resize(size_t(off + len), 0);
            for (int i = off; i < off + len; ++i)
                ++uses[size_t(i)];
            end = std::max(end, off + len);
        }
        for (size_t i = 0; i < uses.size(); ++i)
            if (uses[i] != 1)
                fail(std::string(what) + " byte " + std::to_string(i) + " used " +
                     std::to_string(uses[i]) + " times");
        return end;
    }
};

}  // namespace

std::vector<std::string> checkPanelLines(char** lines, PanelSummary& summary)
{
    std::vector<std::string> problems;
    if (!lines) {
        problems.push_back("no lines");
        return problems;
    }
    Checker c{lines, 0, problems, summary, {}, {}, {}};
    c.run();
    return problems;
}
