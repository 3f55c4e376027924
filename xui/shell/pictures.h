// The picture cache: every XPM picture of the X front end is read once per
// directory and name and kept as server pixmaps for the life of the
// process (re-read at every use with "-nocache"); the armed and insensitive
// variants of a picture are derived on first demand. Pictures come in five
// sizes, one folder per size; the stock slots hold the logo of the main
// window.
#pragma once

#include <X11/Intrinsic.h>

struct PictureCacheEntry {  // node kind 19, named by its path
    Pixmap pixmap;       // 0 when the file could not be read
    Pixmap armed;        // 0 until first asked for
    Pixmap insensitive;  // 0 until first asked for
    Pixmap mask;         // the file's transparent pixels; 0 when none
    int width;
    int height;
};

constexpr int STOCK_LOGO = 1;

// The entry of "<directory>/<name>.xpm", read on first use with widget's
// depth and colours (the symbols "foreground" and "background" take the
// widget's); a failed read is reported on standard output and kept as an
// entry without pixmap. height and width (when given) receive its size.
// Null only when no entry could be allocated.
PictureCacheEntry* load_picture(Widget widget, const char* directory, const char* name,
                                int* height, int* width);
// The picture's pixmap, its pressed variant (moved 2 pixels up and left),
// its greyed variant (every other column in the background) and its mask;
// 0 when the picture is missing. The variants are made with the first
// asking widget's background.
Pixmap picture_pixmap(Widget widget, const char* directory, const char* name, int* height,
                      int* width);
Pixmap picture_armed_pixmap(Widget widget, const char* directory, const char* name, int* height,
                            int* width);
Pixmap picture_insensitive_pixmap(Widget widget, const char* directory, const char* name,
                                  int* height, int* width);
Pixmap picture_mask(Widget widget, const char* directory, const char* name, int* height,
                    int* width);

// "<prefix>/usr/corvane/etc/pixmap/icons/<size>", in a static buffer that
// the next call overwrites.
const char* picture_size_directory(int size);
// 10, 15, 20, 25 or 30: the smallest size not below the character height
// (30 above 25).
int icon_size_for_char_height(int height);

// Loads the picture "logo" of the size for char_height into stock slot 1.
void load_stock_logo(Widget widget, int char_height);
// The slot's pixmap; 0 for a slot never loaded.
Pixmap stock_picture_pixmap(int slot);

// A new text naming a picture-library result (-4 ... 1), null for others;
// the caller frees it with free().
char* xpm_error_name(int code);
