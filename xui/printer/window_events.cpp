// The printer-window events: each number to the operation of the panel,
// graphical window, status window or printer rows it concerns.
#include "xui/printer/window_events.h"

#include "runtime/privilege.h"
#include "xui/front_end.h"
#include "xui/printer/printer_rows.h"
#include "xui/shell/polling.h"

void DispatchPrinterWindowEvent(NodePtr* printer, int event)
{
    switch (event) {
    case 0: panelModelChanged(printer); break;
    case 1: setPanelSensitive(printer, 0); break;
    case 2: setPrinterWindowSensitive(printer, 0); break;
    case 3:
        SetForceRedraw(1);
        refresh_printer_list(nullptr);
        SetForceRedraw(0);
        break;
    case 4: setPanelSensitive(printer, 1); break;
    case 5: setPrinterWindowSensitive(printer, 1); break;
    case 6: showPrinterWindowBusy(printer); break;
    case 7: closeExtendedStatusWindow(nullptr, printer, nullptr); break;
    case 8: closePrinterWindow(nullptr, printer, nullptr); break;
    case 9: panelDestroyed(nullptr, printer, nullptr); break;
    case 10: close_printer_status(printer); break;
    case 11: schedule_printer_graphic(printer); break;
    default: break;
    }
}
