// The printer-selection dialogs of the menu bar (Add, Remove, Rename,
// Community Name, Refresh, Extended Status, Graphic, Operator Panel, Only
// these Printers, Reset, Lock, Unlock, Save Printer View).
#pragma once

// Raises the open dialog of the MenuButtonId or builds it.
void openPrinterSelection(int id);
// The dialog's last selection (count, then printer numbers), for tests.
const unsigned* printer_selection_of(int id);
