// The pictures of the operator-panel window: the printer type's panel face
// "oppanel_GUI" and the window's icon, both from the picture cache.
#pragma once

#include <cstdint>

#include <X11/Intrinsic.h>

// The type's "oppanel_GUI" with its size; 0 when it cannot be read.
Pixmap panel_picture(Widget board, uint16_t printer_type, int* width, int* height);
// "fperror" (error != 0) or "fpicon" from the icon directory; 0 when it
// cannot be read.
Pixmap panel_icon(Widget shell, int error);
