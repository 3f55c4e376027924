// Font cursors on widgets' windows: a cursor of any shape defined and
// removed, and the one watch cursor of the busy indication.
#pragma once

#include <X11/Intrinsic.h>

constexpr unsigned int CURSOR_WATCH = 150;  // XC_watch

// Creates the font cursor of that shape (a new one on every call) and
// defines it on the widget's window.
void define_cursor(Widget widget, unsigned int shape);
// The parent's cursor shows again.
void undefine_cursor(Widget widget);
// The watch cursor, created on first use and kept for the process.
Cursor watch_cursor(Display* display);
