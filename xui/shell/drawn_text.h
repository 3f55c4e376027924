// Lines of outside text (printer names, descriptions, states) as a widget
// draws them: each piece in display order with the fonts that have its
// characters, marks over their letters, written out where no font has one
// (text_layout.h; the locale's characters by their code points, under UTF-8
// and every other set but ISO 8859-1's), placed at a column of the widget's
// font and cut to its columns by the width it takes; under C and ISO 8859-1
// (and for a widget font that is no core font) the pieces padded and cut
// by the locale's cells. What the window adds to a text (written-out forms,
// the mark of a cut) is drawn underlined in a colour of its own, which no
// typed text draws.
#pragma once

#include <string>
#include <vector>

#include <Xm/Xm.h>

#include "xui/shell/screen_pieces.h"

// One piece of a line: text as it came (made visible here), the column it
// starts at (-1: right after the piece before) and the columns it takes
// (0: as many as it needs; else cut, with the cut mark in its last cell,
// or padded); a name (a printer's name or description) is made visible by
// the name rule (ScreenRule::name). Each piece of outside text is its own
// paragraph for the order of display.
struct LinePiece {
    std::string text;
    int column = -1;
    int columns = 0;
    bool name = false;
};

// The compound string of the line for the widget; the widget's render table
// gains the fonts it needs. The caller frees it (XmStringFree).
XmString drawn_line(Widget w, const std::vector<LinePiece>& pieces);

// The line by the locale's cells (the other locales' drawing): each piece
// cut to its columns and padded with blanks to the next piece's column.
std::vector<ScreenPiece> pieces_in_cells(const std::vector<LinePiece>& pieces);
