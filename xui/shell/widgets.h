// Small widget utilities that the pages, the action bar, the printer rows
// and the printer windows share: push and arrow buttons, sensitivity, the
// pressed look of a button, the busy cursor and a shell's icon picture.
#pragma once

#include <X11/Intrinsic.h>

// An XmPushButton with args and, when label is given, that text; managed;
// callback (when given) is its activate callback with client_data.
Widget create_push_button(Widget parent, const char* name, const char* label, Arg* args, Cardinal n,
                          XtCallbackProc callback, XtPointer client_data);
// An XmArrowButton pointing right for id 46, left for 47; managed; its
// activate callback gets the id as client data.
Widget create_arrow_button(Widget parent, const char* name, Arg* args, Cardinal n,
                           XtCallbackProc callback, int id);
// mode 1 sunken, 0 raised (the shadow colours of the first widget given).
void set_pressed_look(Widget widget, int mode);
void set_sensitive(Widget widget);
void set_insensitive(Widget widget);
// The watch cursor on (on != 0) or off over the window of a managed widget
// or of a popped-up shell.
void set_busy_cursor(unsigned char on, Widget widget);
// Shows pixmap as the shell's icon: in its icon window (made once, of the
// pixmap's size), else as its icon pixmap.
void set_icon_picture(Widget shell, Pixmap pixmap);
