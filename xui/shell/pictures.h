// The picture cache's stock pictures as the shell uses them: slot 1 is the
// logo, loaded once by the main window for its letter height. The cache
// itself comes with the pictures of the printer windows (xui/pending.cpp
// until then: no stock picture is loaded).
#pragma once

#include <X11/Intrinsic.h>

constexpr int STOCK_LOGO = 1;

// Loads the picture "logo" of the size for char_height into stock slot 1.
void load_stock_logo(Widget widget, int char_height);
// The slot's pixmap; 0 for a slot never loaded.
Pixmap stock_picture_pixmap(int slot);
