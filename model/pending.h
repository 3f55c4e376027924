// What the data model does not hold yet of the printer lists and the server
// callbacks (model/pending.cpp): loading the printers from the server, the
// printer-screen refresh. The validated host of the printer forms has its
// own header, included here for the callers of this one.
#pragma once

#include "model/validated_host.h"

// Fills the list of all printers from the server's printer list; 0 or -1.
int loadPrinterList();
// Asks for the entry of every printer of the list of all printers.
void getPrinterEntries();
// Sorts the list of all printers by label.
void sortAllPrintersByLabel();
// Pumps the server's events and redraws what changed; returns 0.
int refreshPrinterScreen(int unused);
