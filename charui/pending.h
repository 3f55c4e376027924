// What the character front end does not hold yet: the printer list screen,
// the operator panel in characters and the printer dialogues
// (charui/pending.cpp). Each says so and ends the program.
#pragma once

#include "charui/charui.h"

// Redraws the printer list, or the panel page when a panel is open: the
// screen of the full manager when no definition page is current.
void redrawPrinterScreen();
// The printer actions of the panel and the printer list (Lock Panel to
// Refresh Printer): the panel's requests and the add, remove and refresh
// dialogues.
void runPrinterAction(int action);
