// Making outside text safe to show: control characters of text from printers,
// the network or the environment become visible before it reaches a
// terminal, the console, a mail or a log.
#pragma once

#include <cstddef>
#include <string>

namespace printpath {

// C0 controls except the newline become "^" and the byte + 64 (so a carriage
// return is "^M"), DEL becomes "^?", C1 controls become "M-^" and the byte
// - 128 + 64. Other bytes are kept.
std::string visible(const char* data, size_t len);
std::string visible(const std::string& text);

}  // namespace printpath
