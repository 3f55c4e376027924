// make_compound_string.
#include "xui/shell/compound_string.h"

#include <string>

#include "xui/shell/locale_texts.h"
#include "xui/shell/screen_text.h"

XmString make_compound_string(const char* text)
{
    if (text == nullptr)
        return XmStringCreate(const_cast<char*>(" "), XmFONTLIST_DEFAULT_TAG);
    // Shown as the window shows text: a byte the locale's fonts cannot
    // draw would end the segment unseen.
    std::string shown = screen_text(text);
    if (XmString tagged = locale_compound_string(shown, true))
        return tagged;
    if (shown.find('\n') != std::string::npos)
        return XmStringCreateLtoR(const_cast<char*>(shown.c_str()), XmFONTLIST_DEFAULT_TAG);
    return XmStringCreate(const_cast<char*>(shown.c_str()), XmFONTLIST_DEFAULT_TAG);
}
