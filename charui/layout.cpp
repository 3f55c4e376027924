// Line and row texts of the character pages, measured in terminal cells.
// Every room is clamped at 0 and every line cut to the screen width,
// whatever the measured columns are.
#include "charui/layout.h"

#include <algorithm>
#include <cstdio>

#include "runtime/terminal_text.h"

namespace {

int cells(const std::string& text)
{
    return int(TerminalCells(text));
}

std::string padded(const std::string& text, int c)
{
    int used = cells(text);
    if (c <= 0 || used >= c)
        return text;
    return text + std::string(size_t(c - used), ' ');
}

std::string cut(const std::string& text, int n)
{
    return n <= 0 ? std::string() : TerminalCut(text, size_t(n));
}

// The value of a field in a room: whole when it fits, else "< " and its
// last room - 2 cells.
std::string fieldValue(const std::string& value, int room)
{
    room = std::max(room, 0);
    if (cells(value) <= room)
        return value;
    if (room < 2)
        return cut("<", room);
    return "< " + TerminalTail(value, size_t(room - 2));
}

}  // namespace

std::string cutPiece(const std::string& piece, int mode, int width)
{
    // A bracketed piece needs six more columns for its brackets: one longer
    // than W - 6 is cut, so that its closing bracket stays on the line.
    int keep = mode == LINE_BRACKETED ? width - 6 : width;
    if (cells(piece) <= keep)
        return piece;
    if (keep < 2)
        return cut(piece, keep);
    return padded(cut(piece, keep - 2), keep - 2) + " >";
}

std::string centredLine(const std::string& text, int width)
{
    std::string line(size_t(std::max((width - cells(text)) / 2, 0)), ' ');
    line += text;
    return padded(cut(line, width), width);
}

std::string bracketedLine(const std::string& text, int width)
{
    if (text.empty())
        return std::string(size_t(std::max(width, 0)), '-');
    std::string line(size_t(std::max((width - cells(text)) / 2 - 3, 0)), '-');
    line += " [ " + text + " ] ";
    if (cells(line) < width)
        line += std::string(size_t(width - cells(line)), '-');
    return cut(line, width);
}

std::string rowText(int number, const std::string& first, const std::string& second, int width)
{
    char head[32];
    if (number != 0)
        std::snprintf(head, sizeof head, "%3d) ", number);
    else
        std::snprintf(head, sizeof head, "%3c  ", ' ');
    return cut(head + first + "  " + second, width);
}

RowColumns listRowColumns(const std::string& label, const std::string& value, int c, int width)
{
    if (c > width)
        c = width - 20;
    RowColumns row;
    if (cells(label) > width - 10) {
        c = width - 22;
        row.first = padded(cut(label, c), c) + " >";
    } else {
        row.first = padded(label, c);
        c -= 2;
    }
    row.second = cut(value, width - c - 10);
    return row;
}

RowColumns stringRowColumns(const std::string& title, const std::string& value, int c,
                            int width)
{
    return RowColumns{padded(title, c), fieldValue(value, width - c - 10)};
}

RowColumns numberRowColumns(const std::string& title, const std::string& value, int c,
                            int width)
{
    return RowColumns{padded(title, c), cut(value, width - c - 10)};
}

TextRowLayout textRowLayout(const std::string& label, const char* extra, int c, bool textOnly,
                            int width)
{
    bool noExtra = extra == nullptr || extra[0] == '\0';
    if (c > width) {
        if (!textOnly)
            c = width / 2;
        else
            c = noExtra ? width - 1 : width - 10;
    }
    c = std::max(c, 0);
    TextRowLayout layout;
    layout.first = padded(cut(label, c), c);
    if (extra == nullptr) {
        layout.form = TextRowForm::Centred;
        return layout;
    }
    layout.second = fieldValue(extra, width - c - 10);
    layout.form = textOnly ? TextRowForm::Plain : TextRowForm::Row;
    return layout;
}
