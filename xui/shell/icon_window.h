// Icon windows of the printer and operator-panel shells: a 50 x 48 icon
// shell holding one picture button; a double click on it brings the shell
// back.
#pragma once

#include <X11/Intrinsic.h>

// Makes (or reuses) the shell's icon window and puts a new button showing
// picture into it; the old button, when given, is destroyed. Returns the
// new button, which the caller keeps to change the picture later. height
// and width are not used.
Widget set_icon_window(Widget shell, Widget icon_button, Pixmap picture, int height, int width);
