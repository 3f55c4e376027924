// The X front end's error handlers. The X error handler makes no protocol
// request: it keeps its text (with "-debug") until the event loop appends it
// to the message window; Xt warnings likewise. An Xt error ends the program
// through the exit routine (the toolkit does not allow its handler to
// return: its handler type is marked so, and clang counts the mark as part
// of the function's type, which the standard attribute is not).
#pragma once

#include <X11/Intrinsic.h>

int x_error_handler(Display* display, XErrorEvent* event);
void xt_error_handler(String message) _X_NORETURN;
void xt_warning_handler(String message);
void install_error_handlers(XtAppContext context);
// Appends the kept reports to the message window; the event loop calls it
// after every event.
void flush_error_reports();
