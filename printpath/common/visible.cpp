// Visible forms of control characters.
#include "printpath/common/visible.h"

namespace printpath {

std::string visible(const char* data, size_t len)
{
    std::string out;
    out.reserve(len);
    for (size_t i = 0; i < len; i++) {
        unsigned char c = (unsigned char)data[i];
        if (c == '\n') {
            out += '\n';
        } else if (c < 0x20) {
            out += '^';
            out += (char)(c + 64);
        } else if (c == 0x7f) {
            out += "^?";
        } else if (c >= 0x80 && c < 0xa0) {
            out += "M-^";
            out += (char)(c - 0x80 + 64);
        } else {
            out += (char)c;
        }
    }
    return out;
}

std::string visible(const std::string& text)
{
    return visible(text.data(), text.size());
}

}  // namespace printpath
