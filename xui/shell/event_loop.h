// The X front end's main loop and its time-outs: the toolkit's event
// dispatch with the kept error reports appended after every event, a
// recorded signal ending the program from inside the loop, pending events
// processed on demand, and time-outs added and removed with the handled
// signals blocked. Nothing here sleeps: work is timed with time-outs.
#pragma once

#include <X11/Intrinsic.h>

// The X branch of the display-mode layer's main loop. Never returns.
[[noreturn]] void run_main_loop();
// Processes the pending X events (no timers, no inputs) while any is pending.
void drainEvents();
// A toolkit time-out, added with the handled signals blocked.
XtIntervalId add_timeout(unsigned long milliseconds, XtTimerCallbackProc proc, XtPointer data);
// Removes it with the handled signals blocked.
void remove_timeout(XtIntervalId id);
