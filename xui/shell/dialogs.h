// The standard dialogs: a message node becomes the error dialog "ErrorD",
// the question dialog "Question" (whose buttons drive the navigation
// engine) or a line in the message window; the working dialog "WorkingD",
// the shared "errorDialog" and the "Contacting" dialog of the print-server
// type lookup. Dialogs are children of the main window's ScrolledWindow,
// titled " ", primary-application modal, moved and resized only.
#pragma once

#include <X11/Intrinsic.h>

struct MessageNode;

// Resolves the node's text as a catalog reference (in place); kind 1 the
// error dialog, 3 and 4 the question dialog, 6 the message window.
void show_message_node(MessageNode* message, int flag);
void show_question_dialog(MessageNode* message);
void show_error_box(MessageNode* message);
void show_working_dialog();
void close_working_dialog();
void show_shared_error_dialog(Widget parent, const char* text);
void show_contacting_dialog();
void close_contacting_dialog();

// Callbacks: destroy the dialog they are called for; end the program with 0.
void destroy_dialog_callback(Widget widget, XtPointer client_data, XtPointer call_data);
void quit_callback(Widget widget, XtPointer client_data, XtPointer call_data);
