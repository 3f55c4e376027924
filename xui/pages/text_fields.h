// The text fields of the node pages: a Motif text for a STRING or NUMBER
// item, filled with its value, that refuses characters its item does not
// allow and text beyond its length, stores and checks the value when it
// loses the focus, and marks an invalid value with an "X" before it while
// the navigation engine stays busy (Accept insensitive).
#pragma once

#include <X11/Intrinsic.h>

struct StringNode;
struct NumberNode;

// A text widget in parent. With an item (text_item or number_item) it sits
// in a row of its own (a horizontal XmRowColumn that takes args, holding
// the marker first) and is checked as the user types and leaves it;
// without one it goes into parent with args. rows > 1 or scrolled make a
// multi-line field; columns < 1 take the width from the item's limit.
Widget create_text_field(Widget parent, const char* name, bool scrolled, int rows, int columns,
                         StringNode* text_item, NumberNode* number_item, Arg* args, Cardinal n);

// The fields' modifyVerify callback, and their losingFocus and activate
// (Return) callback.
void verify_text_input(Widget field, XtPointer client_data, XtPointer call_data);
void commit_text_on_focus_loss(Widget field, XtPointer client_data, XtPointer call_data);

// Stores and checks the field that holds the keyboard focus when it was
// changed (a forward step chosen from the keyboard leaves no focus first).
void commit_focused_text_field();
// Forgets the fields of the page being left: their marks no longer keep
// the engine busy, and their callbacks no longer reach their items.
void forget_page_fields();
