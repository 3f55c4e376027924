// The actions of a printer row's popup menu on one printer, also run by the
// printer-selection dialogs once per chosen printer: windows opened at once,
// a refresh sent, and the questions before removing a printer, resetting it
// or its print server, and locking or unlocking its operator panel.
#pragma once

#include <cstdint>

#include "runtime/outside_text.h"

// Performs the action of MenuButtonId id (13, 21 to 23, 25, 27, 29, 32, 34,
// 36, 38, 49, 51) on the printer with that number (0: the current printer),
// then pumps the server's events.
void confirmPrinterAction(int id, uint32_t number);
// The removal after a confirmed question (nothing before the list is
// drawn). Called outside event dispatch, where the printer's windows are
// destroyed at once: its registrations are undone by the removal alone.
void removePrinterConfirmed(uint32_t number);
// The question text of id for the printer's label and port, both from the
// server (a new text the caller frees with NLSFree), or null for an id
// without question.
char* printer_question_text(int id, const OutsideText& label, char port);
