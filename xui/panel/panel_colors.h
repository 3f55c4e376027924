// Colours of the operator-panel boards: named colours allocated in the
// display's default colormap with black as the fallback, and the mixed
// colour of a light's state.
#pragma once

#include <X11/Intrinsic.h>

// With a name: allocates it and fills colour (pixel, red, green, blue,
// flags); on failure colour is black and the result 0. Without a name:
// allocates colour's red, green and blue; 1. The first call allocates
// black and keeps it; when that fails, message 772 and 0.
int allocNamedColor(const char* name, XColor* colour);
// The pixel of the named colour; black when it cannot be allocated; 0 when
// not even black can (message 772).
Pixel colorByName(const char* name);
// The pixel of a light's state word: its colour bits mixed (the five light
// colours are allocated at the first call); black without a colour bit.
Pixel ledStatePixel(int state);
