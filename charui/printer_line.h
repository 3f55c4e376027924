// The text of one line of the character printer list and the layout of the
// operator panel's character grid: pure functions of their inputs, so that
// the screens can be checked without a terminal.
#pragma once

#include <string>
#include <vector>

// One printer line for a screen width W: the marker ('E' in error, else a
// blank), then "%3d) " and the printer's text (made visible, cut and padded
// to W - 7 cells) for a selectable printer, or five blanks and the text for
// one that cannot be selected.
std::string printerLineText(char marker, bool selectable, unsigned number,
                            const std::string& text, int width);

struct StatusNode;
// The group of the list a printer's line is drawn in, the groups in order:
// 0 in error or without a usable status yet (marked), 1 the others whose
// status is watched, 2 those whose status is not watched (none to show).
int printerLineGroup(const StatusNode* status);

// A character cell of the panel grid: its character (a byte of the panel's
// display, in ISO 8859-1 as the print servers' panels write it) and video
// attribute (1 plain; 2 blink, 4 underline, 8 standout).
struct PanelCell {
    char character = ' ';
    int attribute = 0;
};

// The panel drawn as R rows of Q cells. A cell takes the first character
// other than a blank put into it; positions outside the grid are ignored.
class PanelGrid {
public:
    PanelGrid(int rows, int columns);
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    void put(int x, int y, char character, int attribute);
    // Writes the text from (x, y) onwards, one cell per character.
    void putText(int x, int y, const std::string& text, int attribute);
    const PanelCell& at(int x, int y) const;

private:
    int rows_;
    int columns_;
    std::vector<PanelCell> cells_;
};

// What a cell shows in one terminal cell: its character in the locale's
// character set when the locale prints it there; else, and for a control
// byte, the replacement character (a question mark where the locale has
// none), so that the grid keeps its columns.
std::string panelCellText(char character);

// How the grid goes on a screen of width W: the indentation, the columns
// written and whether rows are cut (their last two cells then show " >").
// A grid with its two border columns wider than the screen is cut so that
// the border still fits.
struct PanelGridLayout {
    int indent;
    int written;
    bool cut;
};
PanelGridLayout panelGridLayout(int columns, int width);
// The cells of row y as written, the " >" of a cut row included.
std::vector<PanelCell> writtenPanelRow(const PanelGrid& grid, int y,
                                       const PanelGridLayout& layout);
