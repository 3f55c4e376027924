// Text from printers, the server, definition files and users reaches the
// terminal with its control characters made visible, so that no text can
// move the cursor or change the terminal's state.
#pragma once

#include <string>

// The text made visible by the rule of runtime/visible.h, a byte that may
// not stand written "\xNN" (a backslash of the text stays as it is: outside
// text comes in its terminal form, OutsideText::terminal, which writes it
// "\\"); a tab becomes blanks up to the next multiple of 8 cells counted
// from the start of the text. Text already made visible comes back as it is.
std::string visibleText(const char* text);
