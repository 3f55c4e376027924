// What the character front end does not hold yet: the printer list screen,
// the operator panel in characters and the printer dialogues
// (charui/pending.cpp). Each says so and ends the program.
#pragma once

#include "charui/charui.h"

// Redraws the printer list, or the panel page when a panel is open: the
// screen of the full manager when no definition page is current.
void redrawPrinterScreen();
// The printer actions of the panel and the printer list (CharAction Lock
// Panel to Refresh Printer): Lock Panel, Unlock Panel, Reset Print Server
// and Reset Printer send their request for the printer whose panel is
// open; Add printer, Remove Printer and Refresh Printer run their dialogue
// and show the printer list after it (the caller has set the dialogue's
// keys and the cooked terminal, and puts back the keys and the page window
// afterwards).
void runPrinterAction(int action);
