// The callback-name table that the printer windows' definitions name their
// actions from ("exit()", "reset_printer()", ...); the main window fills it
// once.
#pragma once

#include <X11/Intrinsic.h>

void fill_callback_names();
// The callback registered under name, or null (also for a null name).
XtCallbackProc find_callback_by_name(const char* name);
