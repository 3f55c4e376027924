// The start-up the X test drivers share (xshell_probe, pages_probe,
// printwin_driver, xpanel_probe): the X front end started as vntprt.X
// starts it for the command args[0] names, and, once the driver has set up
// the main window (SetUpInterface), the event loop with its first step.
#pragma once

#include <X11/Intrinsic.h>

// The display layer of vntprt.X, the message table, args[0] as the running
// command, X on $DISPLAY as the X start chooses it, and the toolkit. False
// when the toolkit cannot start (the driver then ends with status 2).
bool start_x_driver(int* count, char** args);

// The event loop, first called once it runs; never returns.
[[noreturn]] void run_x_driver(XtTimerCallbackProc first);
