// screen_text and the shells' titles in the locale's encoding.
#include "xui/shell/screen_text.h"

#include <cstdio>
#include <cstring>

#include <Xm/Xm.h>

#include "runtime/visible.h"
#include "xui/shell/screen_pieces.h"

std::string screen_text(const char* text)
{
    ScreenRule lines;
    lines.keep = "\n\t";
    return text != nullptr ? screen_joined(text, std::strlen(text), screen_coding(), lines)
                           : std::string();
}

std::string screen_line(const OutsideText& text)
{
    return screen_joined(text.bytes().data(), text.bytes().size(), screen_coding());
}

std::string screen_title(const OutsideText& name)
{
    ScreenRule rule;
    rule.name = true;
    std::string title;
    for (const ScreenPiece& piece :
         screen_pieces(name.bytes().data(), name.bytes().size(), screen_coding(), rule)) {
        if (!piece.writtenOut) {
            // Character by character: the second byte of a letter (a "\\"
            // in Big5, GBK and Shift_JIS) is no backslash of the text.
            const std::string& text = piece.text;
            for (size_t i = 0; i < text.size();) {
                size_t n = CharacterLength(text.data() + i, text.size() - i);
                if (n == 1 && text[i] == '\\')
                    title += '\\';
                title.append(text, i, n);
                i += n;
            }
            continue;
        }
        for (unsigned char b : piece.bytes) {
            char form[8];
            std::snprintf(form, sizeof form, "\\x%02x", b);
            title += form;
        }
    }
    return title;
}

void add_screen_title(ResourceArgs& args, const std::string& title)
{
    // Encoding None: the toolkit converts the text from the locale's
    // encoding (STRING or COMPOUND_TEXT), where the default would label
    // UTF-8 bytes as Latin-1.
    args.add(XmNtitle, title.c_str())
        .add(XmNtitleEncoding, None)
        .add(XmNiconNameEncoding, None);
}
