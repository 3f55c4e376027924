// The main window's message window "ErrorWindow": a scrolled, read-only
// text that collects information messages, command output and the reports
// of the X error handlers.
#pragma once

#include <cstddef>

#include <X11/Intrinsic.h>

struct NodePtr;

// Creates the message window in parent (once; a second call appends
// "Error: Window already exist." and returns the first one).
Widget create_message_window(Widget parent);
// Appends text at the end and moves the cursor by cursor_advance; before
// the message window exists the text goes to standard error. While
// messages stream in, the window is drawn at most every 100 ms (the text
// is whole at once; what waits is drawn at the end of the period).
void append_message(const char* text);
// append_message for each line of an OUTPUT node's StringVector; 0.
int append_message_lines(NodePtr* node);
void clear_message_window();
// L - i: L the text's length, i the index of its last line feed searched
// from L - 1 down to 1 (0 when there is none).
size_t cursor_advance(const char* text);
