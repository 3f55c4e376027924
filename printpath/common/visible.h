// The last safeguard of the print path's outputs (a terminal, the console,
// a mail, a log): the program's own text, which holds outside text only in
// its shown form, with any control character left written out.
#pragma once

#include <cstddef>
#include <string>

namespace printpath {

// The text with what may not stand written "\xNN" by the rule of
// runtime/visible.h; newlines stand. Text already in a shown form
// (OutsideText::logLine, logText) comes back as it was.
std::string visible(const char* data, size_t len);
std::string visible(const std::string& text);

}  // namespace printpath
