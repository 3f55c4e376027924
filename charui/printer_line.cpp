// Printer-list line texts and the panel grid's cells and layout.
#include "charui/printer_line.h"

#include <algorithm>
#include <cstdio>

#include "charui/visible.h"
#include "model/status.h"
#include "runtime/outside_text.h"
#include "runtime/terminal_text.h"

// Group 0 for a status shown with a nonzero severity, else 1 when watched and 2 otherwise.
int printerLineGroup(const StatusNode* status)
{
    if (shown_status_severity(status) != 0)
        return 0;
    return status_watched(status) ? 1 : 2;
}

std::string printerLineText(char marker, bool selectable, unsigned number,
                            const std::string& text, int width)
{
    // The text gets width - 7 columns, never negative: width 80 leaves 73.
    size_t room = size_t(std::max(width - 7, 0));
    std::string body = TerminalField(visibleText(text.c_str()), room);
    char head[32];
    // The unselectable head puts spaces where the number would be, so texts line up with numbered
    // lines.
    if (selectable)
        std::snprintf(head, sizeof head, "%c%3u) ", marker, number);
    else
        std::snprintf(head, sizeof head, "%c%3c  ", marker, ' ');
    return head + body;
}

std::string panelCellText(char character)
{
    return Latin1TerminalCell((unsigned char)character);
}

PanelGrid::PanelGrid(int rows, int columns)
    : rows_(std::max(rows, 0)), columns_(std::max(columns, 0)),
      cells_(size_t(rows_) * size_t(columns_))
{
}

void PanelGrid::put(int x, int y, char character, int attribute)
{
    if (x < 0 || y < 0 || x >= columns_ || y >= rows_)
        return;
    PanelCell& cell = cells_[size_t(y) * size_t(columns_) + size_t(x)];
    // A cell holding anything but a space is kept, so the first visible character wins; putting a
    // space leaves the cell open.
    if (cell.character != ' ')
        return;
    cell.character = character;
    cell.attribute = attribute;
}

void PanelGrid::putText(int x, int y, const std::string& text, int attribute)
{
    for (size_t i = 0; i < text.size(); ++i)
        put(x + int(i), y, text[i], attribute);
}

const PanelCell& PanelGrid::at(int x, int y) const
{
    // x and y must lie inside the grid; writtenPanelRow keeps x below columns().
    return cells_[size_t(y) * size_t(columns_) + size_t(x)];
}

PanelGridLayout panelGridLayout(int columns, int width)
{
    PanelGridLayout layout{0, columns, false};
    // The grid and its two border columns must fit: 100 columns on width 80 are cut to 78, indent
    // 0; 60 columns on width 80 keep all, indent 10.
    if (columns + 2 > width) {
        layout.written = std::max(width - 2, 0);
        layout.cut = true;
    }
    // Centred as far as the border columns leave room.
    layout.indent = std::max(std::min((width - layout.written) / 2, width - layout.written - 2), 0);
    return layout;
}

std::vector<PanelCell> writtenPanelRow(const PanelGrid& grid, int y,
                                       const PanelGridLayout& layout)
{
    std::vector<PanelCell> row;
    for (int x = 0; x < layout.written && x < grid.columns(); ++x)
        row.push_back(grid.at(x, y));
    // A cut row ends in " >" with attribute 1 over its last two cells.
    if (layout.cut && row.size() >= 2) {
        row[row.size() - 2] = PanelCell{' ', 1};
        row[row.size() - 1] = PanelCell{'>', 1};
    }
    return row;
}
