// The text widgets the Edit menu and the message appender need: the
// current text field, the field that holds the primary selection, and the
// message window. Text fields of the node pages register themselves here.
#pragma once

#include <X11/Intrinsic.h>

Widget get_current_text_field();
void set_current_text_field(Widget field);
Widget get_selection_text_field();
void set_selection_text_field(Widget field);
Widget get_message_window();
void set_message_window(Widget text);
// Forgets all three (the main window, before it builds the message window).
void clear_text_registry();
