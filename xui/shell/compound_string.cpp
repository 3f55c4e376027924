// make_compound_string.
#include "xui/shell/compound_string.h"

#include <cstring>

XmString make_compound_string(const char* text)
{
    if (text == nullptr)
        return XmStringCreate(const_cast<char*>(" "), XmFONTLIST_DEFAULT_TAG);
    if (std::strchr(text, '\n') != nullptr)
        return XmStringCreateLtoR(const_cast<char*>(text), XmFONTLIST_DEFAULT_TAG);
    return XmStringCreate(const_cast<char*>(text), XmFONTLIST_DEFAULT_TAG);
}
