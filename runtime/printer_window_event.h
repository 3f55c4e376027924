// The printer-window events: what the data model and the X code tell the
// printer windows (NotifyPrinterWindows in runtime/display.h, which
// reaches DispatchPrinterWindowEvent of the X front end). Each keeps its number.
#pragma once

enum class PrinterWindowEvent : int {
    PanelModelChanged = 0,          // rebuild the panel boards for a new model
    PanelInsensitive = 1,           // the stand-alone panel board
    PrinterWindowInsensitive = 2,   // the picture board of the graphical window
    RefreshPrinterList = 3,         // redraw every printer row (no printer)
    PanelSensitive = 4,
    PrinterWindowSensitive = 5,
    PrinterWindowBusy = 6,          // watch cursor on the graphical window
    CloseExtendedStatus = 7,
    ClosePrinterWindow = 8,
    DestroyPanel = 9,
    ClosePrinterStatus = 10,        // printer removed: its row and status entries
    OpenPrinterWindow = 11,         // the graphical window, a little later
};
