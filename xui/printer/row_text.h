// The text of a printer's row as the window shows it: label, port, model
// and status under the heading's columns, each as the printer and the
// server gave it, with only what could mislead on a screen written out.
#pragma once

#include <string>
#include <vector>

#include <Xm/Xm.h>

#include "model/printer_lists.h"
#include "xui/shell/drawn_text.h"

// The line of the parts: columns counted in characters of the screen.
std::string screen_row_line(const PrinterLineParts& parts);
// The printer's line (malloc'd, for free), or null without a printer;
// clears its status node's changed byte.
char* printer_row_line(PrinterNode* printer);

// The columns of a line that screen_row_line made (label, port, model,
// status), each at its column of the heading and cut to its width.
std::vector<LinePiece> row_line_pieces(const std::string& line);
// The line as the row's text button draws it: its columns in place by
// the width their texts take (the button takes the fonts it needs). The
// caller frees it.
XmString row_line_string(Widget button, const std::string& line);
