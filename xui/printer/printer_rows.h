// What the shell asks of the printer list of the full manager (its rows,
// heading and status line come with the printer rows; xui/pending.cpp
// until then).
#pragma once

struct NodePtr;

// The printer-list heading in the main window's title line.
void set_printer_list_heading();
// Opens the printer's graphical window (the time-out of
// schedule_printer_graphic calls it).
void open_printer_graphic(NodePtr* printer);
