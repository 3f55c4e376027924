// Making outside text safe to show: control characters of text from printers,
// the network or the environment become visible before it reaches a
// terminal, the console, a mail or a log.
#pragma once

#include <cstddef>
#include <string>

namespace printpath {

// The text made visible by the rule of runtime/visible.h in the caret form
// ("^M", "^?", "M-^[", "M-i"); newlines stand.
std::string visible(const char* data, size_t len);
std::string visible(const std::string& text);

}  // namespace printpath
