// The printer-selection dialogs of the menu bar (Add, Remove, Rename,
// Community Name, Refresh, Extended Status, Graphic, Operator Panel, Only
// these Printers, Reset, Lock, Unlock, Save Printer View) and the chooser
// of a printer's web page.
#pragma once

// Raises the open dialog of the MenuButtonId or builds it.
void openPrinterSelection(int id);
// The same for the web page chooser (id 54): only a printer whose print
// server runs an HTTP server can be chosen; OK opens its home page.
void chooseBrowserPrinter(int id);
