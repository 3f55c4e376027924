// Text from printers, the server, definition files and users reaches the
// terminal with its control characters made visible, so that no text can
// move the cursor or change the terminal's state.
#pragma once

#include <string>

// C0 controls become "^" and the character + 64 ("^M", "^["), DEL "^?",
// C1 controls (a UTF-8 encoded U+0080..U+009F or a lone byte 0x80..0x9F)
// "M-^" and the character - 64; a tab becomes blanks up to the next
// multiple of 8 counted from the start of the text. Other text, UTF-8
// sequences included, is kept.
std::string visibleText(const char* text);
