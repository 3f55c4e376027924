// Text from printers, the server, definition files and users reaches the
// terminal with its control characters made visible, so that no text can
// move the cursor or change the terminal's state.
#pragma once

#include <string>

// The text made visible by the rule of runtime/visible.h in the caret form
// ("^[", "M-^[", "M-i"); a tab becomes blanks up to the next multiple of 8
// counted from the start of the text.
std::string visibleText(const char* text);
