// screen_text and the shells' titles in the locale's encoding.
#include "xui/shell/screen_text.h"

#include <cstring>

#include <Xm/Xm.h>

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

void add_screen_title(ResourceArgs& args, const std::string& title)
{
    // Encoding None: the toolkit converts the text from the locale's
    // encoding (STRING or COMPOUND_TEXT), where the default would label
    // UTF-8 bytes as Latin-1.
    args.add(XmNtitle, title.c_str())
        .add(XmNtitleEncoding, None)
        .add(XmNiconNameEncoding, None);
}
