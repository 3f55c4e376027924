// The printer list's lines and the operator panel's character grid: line
// texts, the first-visible-character rule of the cells, the grid on screens
// narrower than the panel, and a panel definition filled from a report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "charui/panel_fill.h"
#include "charui/printer_line.h"
#include "model/nodes.h"
#include "model/oppanel.h"
#include "runtime/terminal_text.h"
#include "tests/unit/character_set.h"
#include "tests/unit/latin1_locale.h"

namespace {

// The grid as the panel page writes it, as plain text lines (border, rows,
// border).
std::vector<std::string> panelGridLines(const PanelGrid& grid, int width)
{
    PanelGridLayout layout = panelGridLayout(grid.columns(), width);
    std::string indent(size_t(layout.indent), ' ');
    std::string border = indent + "+" + std::string(size_t(layout.written), '-') + "+";
    std::vector<std::string> lines{border};
    for (int y = 0; y < grid.rows(); ++y) {
        std::string line = indent + "|";
        for (const PanelCell& cell : writtenPanelRow(grid, y, layout))
            line += panelCellText(cell.character);
        lines.push_back(line + "|");
    }
    lines.push_back(border);
    return lines;
}

TEST(PrinterLine, Layout)
{
    const std::string text = "alpha                      1   Laser alpha            Ready";
    struct Case {
        const char* name;
        char marker;
        bool selectable;
        unsigned number;
        std::string text;
        int width;
        std::string want;
    } cases[] = {
        {"selectable, in error", 'E', true, 1, text, 79,
         "E  1) " + text + std::string(72 - text.size(), ' ')},
        {"selectable, three digits", ' ', true, 123, "x", 20, " 123) x" + std::string(12, ' ')},
        {"not selectable: no number", ' ', false, 7, "x", 20, "      x" + std::string(12, ' ')},
        {"text cut to W - 7", ' ', true, 2, std::string(100, 't'), 30,
         "   2) " + std::string(23, 't')},
        {"control characters visible before the cut", ' ', true, 2, "a\x1b[2Jb", 20,
         "   2) a\\x1b[2Jb" + std::string(4, ' ')},
        {"no room at all", ' ', true, 2, "abc", 5, "   2) "},
    };
    for (const Case& k : cases)
        EXPECT_EQ(printerLineText(k.marker, k.selectable, k.number, k.text, k.width), k.want)
            << k.name;
}

// The list's groups: in error (or no usable status yet) first, then the
// other watched printers, then those not watched (past the status sessions
// the program may keep), whatever an earlier watch left in their status.
TEST(PrinterLine, Groups)
{
    StatusEntry ready{}, jam{};
    jam.error_flag = 1;
    struct Case {
        const char* name;
        unsigned char registered;
        int pending;
        StatusEntry* shown;
        int want;
    } cases[] = {
        {"watched, its first report awaited", 1, 1, nullptr, 0},
        {"watched, in error", 1, 0, &jam, 0},
        {"watched, down", 1, 0, nullptr, 0},
        {"watched, ready", 1, 0, &ready, 1},
        {"not watched, never reported", 0, 0, nullptr, 2},
        {"not watched, an error kept from an earlier watch", 0, 0, &jam, 2},
    };
    for (const Case& k : cases) {
        StatusNode status{};
        status.registered = k.registered;
        status.pending = k.pending;
        status.shown = k.shown;
        status.down = k.shown == nullptr;
        EXPECT_EQ(printerLineGroup(&status), k.want) << k.name;
    }
    EXPECT_EQ(printerLineGroup(nullptr), 0) << "no status node yet";
}

// Under UTF-8 the line is cut to W - 7 cells between whole characters.
TEST(PrinterLine, CellsUnderUtf8)
{
    CharacterSet set("C.UTF-8");
    ASSERT_TRUE(set.ok());
    const std::string zh = "\xe4\xb8\xad";
    std::string wide;
    for (int i = 0; i < 10; ++i)
        wide += zh;
    struct Case {
        const char* name;
        std::string text;
        int width;
        std::string want;
    } cases[] = {
        {"wide characters padded by cells", zh + zh, 20, "   1) " + zh + zh + std::string(9, ' ')},
        {"wide characters cut whole", wide, 20, "   1) " + wide.substr(0, 6 * zh.size()) + " "},
        {"a written-out character is not split", "ab\xe2\x80\xae" "cd", 15,
         "   1) ab" + std::string(6, ' ')},
    };
    for (const Case& k : cases) {
        std::string line = printerLineText(' ', true, 1, k.text, k.width);
        EXPECT_EQ(line, k.want) << k.name;
        EXPECT_EQ(TerminalCells(line), size_t(k.width - 1)) << k.name;
    }
}

// A panel cell takes one terminal cell whatever its byte: the panel's
// ISO 8859-1 character in the locale's set where the locale prints it
// there; a control byte, or a character the locale does not print there,
// shows the replacement character (a question mark where the locale has
// none), so the box's right side stays in its column.
TEST(PanelGrid, OneTerminalCellPerCell)
{
    struct Case {
        const char* locale;
        char byte;
        std::string shown;
    } cases[] = {
        {"C", 'A', "A"},
        {"C", '\xe9', "?"},
        {"C", '\x7f', "?"},
        {"C", '\x1b', "?"},
        {"C.UTF-8", 'A', "A"},
        {"C.UTF-8", '\xfc', "\xc3\xbc"},
        {"C.UTF-8", '\xf8', "\xc3\xb8"},
        {"C.UTF-8", '\x1b', "\xef\xbf\xbd"},
        {"C.UTF-8", '\x9b', "\xef\xbf\xbd"},
        {"C.UTF-8", '\xad', "\xef\xbf\xbd"},
        {"latin1", '\xe9', "\xe9"},
        {"latin1", '\x9b', "?"},
        {"latin1", '\xad', "?"},
        {"latin1", '\x07', "?"},
    };
    const char* latin1 = Latin1Locale::name();
    ASSERT_NE(latin1, nullptr);
    for (const Case& k : cases) {
        CharacterSet set(std::string(k.locale) == "latin1" ? latin1 : k.locale);
        ASSERT_TRUE(set.ok()) << k.locale;
        EXPECT_EQ(panelCellText(k.byte), k.shown) << k.locale << " " << int(k.byte);
        PanelGrid grid(1, 4);
        grid.putText(0, 0, std::string("a") + k.byte + "bc", 1);
        for (const std::string& line : panelGridLines(grid, 20))
            EXPECT_EQ(TerminalCells(line), 14u) << k.locale << " " << line;
    }
}

TEST(PanelGrid, FirstVisibleCharacterKeepsTheCell)
{
    PanelGrid grid(2, 4);
    grid.put(1, 0, 'a', 4);
    grid.put(1, 0, 'b', 8);   // taken: ignored
    grid.put(2, 0, ' ', 8);   // a blank leaves the cell open
    grid.put(2, 0, 'c', 2);
    grid.put(3, 0, '\x07', 8);  // a control character takes the cell too
    grid.put(3, 0, 'd', 1);
    grid.put(-1, 0, 'x', 1);  // outside: ignored
    grid.put(4, 1, 'x', 1);
    grid.put(0, 2, 'x', 1);
    grid.putText(2, 1, "xyz", 1);  // cut at the grid's edge
    EXPECT_EQ(grid.at(1, 0).character, 'a');
    EXPECT_EQ(grid.at(1, 0).attribute, 4);
    EXPECT_EQ(grid.at(2, 0).character, 'c');
    EXPECT_EQ(grid.at(2, 0).attribute, 2);
    EXPECT_EQ(grid.at(3, 0).character, '\x07');
    EXPECT_EQ(grid.at(0, 0).character, ' ');
    EXPECT_EQ(grid.at(0, 0).attribute, 0);
    EXPECT_EQ(grid.at(2, 1).character, 'x');
    EXPECT_EQ(grid.at(3, 1).character, 'y');
}

TEST(PanelGrid, Layout)
{
    struct Case {
        const char* name;
        int columns, width;
        PanelGridLayout want;
    } cases[] = {
        {"centred", 44, 79, {17, 44, false}},
        {"just fits with its borders", 77, 79, {0, 77, false}},
        {"one column too wide: cut", 78, 79, {0, 77, true}},
        {"far too wide", 200, 79, {0, 77, true}},
        {"odd room", 10, 21, {5, 10, false}},
    };
    for (const Case& k : cases) {
        PanelGridLayout got = panelGridLayout(k.columns, k.width);
        EXPECT_EQ(got.indent, k.want.indent) << k.name;
        EXPECT_EQ(got.written, k.want.written) << k.name;
        EXPECT_EQ(got.cut, k.want.cut) << k.name;
    }
}

TEST(PanelGrid, LinesFitTheScreen)
{
    for (int columns : {4, 10, 19, 20, 40}) {
        PanelGrid grid(2, columns);
        grid.putText(0, 0, std::string(size_t(columns), 'q'), 1);
        std::vector<std::string> lines = panelGridLines(grid, 20);
        ASSERT_EQ(lines.size(), 4u) << columns;
        for (const std::string& line : lines)
            EXPECT_LE(int(line.size()), 20) << columns << ": " << line;
        bool cut = columns + 2 > 20;
        EXPECT_EQ(lines[1].substr(lines[1].size() - 3), cut ? " >|" : "qq|") << columns;
        EXPECT_EQ(lines[2].back(), '|') << columns;
    }
    PanelGrid grid(1, 3);
    grid.putText(0, 0, "abc", 1);
    EXPECT_EQ(panelGridLines(grid, 9),
              (std::vector<std::string>{"   +---+", "   |abc|", "   +---+"}));
}

// A panel of 5 x 12 cells: one screen of 1 x 4 at (1, 1) whose cells map
// raw 2 to blinking, a light at (7, 1) named "On", a light of the other
// indicator type at (7, 2) without name, two keys on row 4.
const char* kPanel[] = {
    "5 12 1 2 2 0",
    "1 4 1 1 0 0 4 0 4 0 1 fixed",
    "2 2",
    "7 1 0 0 0 0 0 0 0 1 4 1 9 1 On",
    "1 64",
    "7 2 0 0 0 0 0 0 1 1 5 1 9 2 *",
    "1 64",
    "0 17 2 4 0 0 0 0 0 0 4 4 Go",
    "0 42 8 4 0 0 0 0 0 0 10 4 *",
    nullptr,
};

std::vector<std::string> rows(const PanelGrid& grid)
{
    std::vector<std::string> out;
    for (int y = 0; y < grid.rows(); ++y) {
        std::string row;
        for (int x = 0; x < grid.columns(); ++x)
            row += grid.at(x, y).character;
        out.push_back(row);
    }
    return out;
}

TEST(PanelFill, ScreensLightsAndKeys)
{
    std::vector<char*> lines;
    for (const char* line : kPanel)
        lines.push_back(line ? strdup(line) : nullptr);
    OpPanelDef def{};
    ASSERT_TRUE(parse_oppanel_lines(&def, lines.data()));

    // Before the first report: "Please Wait..." cut to the screen, lights off.
    PanelGrid waiting(def.grid_rows, def.grid_columns);
    std::vector<int> keys = fillPanelGrid(waiting, &def, nullptr, nullptr);
    EXPECT_EQ(rows(waiting), (std::vector<std::string>{
                                 "+----+      ",
                                 "|Plea| _ On ",
                                 "+----+ _    ",
                                 "            ",
                                 " [1]Go [2]  ",
                             }));
    EXPECT_EQ(keys, (std::vector<int>{0, 17, 42}));

    // A report: the text, a blinking cell, the first light on (steady),
    // the second on (its indicator type draws '*').
    const unsigned char attributes[] = {1, 2, 1, 1, 1, 1, 0};
    PanelGrid shown(def.grid_rows, def.grid_columns);
    fillPanelGrid(shown, &def, "OK!!", attributes);
    EXPECT_EQ(rows(shown)[1], "|OK!!| # On ");
    EXPECT_EQ(rows(shown)[2], "+----+ *    ");
    EXPECT_EQ(shown.at(2, 1).attribute, 2);
    EXPECT_EQ(shown.at(1, 1).attribute, 1);
    EXPECT_EQ(shown.at(7, 1).attribute, 64);
    EXPECT_EQ(shown.at(0, 0).attribute, 1);

    free_oppanel_def(&def);
    for (char* line : lines)
        free(line);
}

TEST(PanelFill, NoDefinition)
{
    PanelGrid grid(2, 2);
    EXPECT_EQ(fillPanelGrid(grid, nullptr, "x", nullptr), std::vector<int>{0});
    EXPECT_EQ(grid.at(0, 0).character, ' ');
}

}  // namespace
