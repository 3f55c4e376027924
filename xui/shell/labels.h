// Plain labels of the X front end: created with their text (or a stock
// picture) and alignment, and their text replaced, with the compound
// strings handled here.
#pragma once

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

// A managed label named "" under parent with the caller's n args: the
// stock picture of slot when slot is not 0 and the picture is real, else
// the text (" " for an empty or null text) with the alignment.
Widget createLabel(Widget parent, const char* text, int slot, unsigned char alignment, Arg* args,
                   Cardinal n);
// Replaces the label's text with string (the caller keeps and frees it).
void setLabelText(Widget label, XmString string);
