// Server polling of the full manager: an input source on the client
// socket runs the printer-list pump, and one time-out, re-armed to the
// client library's next deadline (never a fixed period), runs the library's
// timers. The other commands never poll. Also the delayed opening of a
// printer's graphical window.
#pragma once

struct NodePtr;

// Once, by the main window of the full manager.
void start_polling();
// data 1: a call from outside (cancels the armed time-out first); 0: the
// time-out fired. The second argument is unused.
void pollServer(int data, unsigned long timer);
// Opens the printer's graphical window 2000 ms later.
void schedule_printer_graphic(NodePtr* printer);
