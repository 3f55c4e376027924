// The text of a printer's row as the window shows it: label, port, model
// and status under the heading's columns, each as the printer and the
// server gave it, with only what could mislead on a screen written out.
#pragma once

#include <string>

#include "model/printer_lists.h"

// The line of the parts: columns counted in characters of the screen.
std::string screen_row_line(const PrinterLineParts& parts);
// The printer's line (malloc'd, for free), or null without a printer;
// clears its status node's changed byte.
char* printer_row_line(PrinterNode* printer);
