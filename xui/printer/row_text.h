// The text of a printer's row as the window shows it: label, port, model
// and status under the heading's columns, each as the printer and the
// server gave it, with only what could mislead on a screen written out.
#pragma once

#include <string>
#include <vector>

#include <Xm/Xm.h>

#include "model/printer_lists.h"
#include "xui/shell/drawn_text.h"

// The line of the parts (as the traces give it): columns counted in
// characters of the screen.
std::string screen_row_line(const PrinterLineParts& parts);
// Whether two rows' parts show the same.
bool same_row_parts(const PrinterLineParts& a, const PrinterLineParts& b);

// The columns of the row (label, port, model, status), each at its column
// of the heading: the label's 21 from 0 and the model's 22 from 31 cut
// with the cut mark or padded, the port at 27 with the blanks after it (a
// written-out port moves what follows), the status from 54.
std::vector<LinePiece> row_line_pieces(const PrinterLineParts& parts);
// The line as the row's text button draws it: its columns in place by
// the width their texts take (the button takes the fonts it needs). The
// caller frees it.
XmString row_line_string(Widget button, const PrinterLineParts& parts);
