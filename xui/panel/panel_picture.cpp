// The panel window's pictures (not read until the picture cache is in).
#include "xui/panel/panel_picture.h"

Pixmap panel_picture(Widget, uint16_t, int* width, int* height)
{
    *width = *height = 0;
    return 0;
}

Pixmap panel_icon(Widget, int)
{
    return 0;
}
