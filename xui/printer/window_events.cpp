// The printer-window events: each to the operation of the panel, graphical
// window, status window or printer rows it concerns.
#include "xui/printer/window_events.h"

#include "runtime/privilege.h"
#include "xui/front_end.h"
#include "xui/printer/printer_rows.h"
#include "xui/shell/polling.h"

// Each event leads to exactly one operation on the given printer. RefreshPrinterList ignores the
// printer and refreshes the whole list instead.
void DispatchPrinterWindowEvent(NodePtr* printer, PrinterWindowEvent event)
{
    switch (event) {
    case PrinterWindowEvent::PanelModelChanged: panelModelChanged(printer); break;
    case PrinterWindowEvent::PanelInsensitive: setPanelSensitive(printer, 0); break;
    case PrinterWindowEvent::PrinterWindowInsensitive: setPrinterWindowSensitive(printer, 0); break;
    case PrinterWindowEvent::RefreshPrinterList:
        // The force-redraw flag is set only for the length of this refresh and reset right after
        // it.
        SetForceRedraw(1);
        refresh_printer_list(nullptr);
        SetForceRedraw(0);
        break;
    case PrinterWindowEvent::PanelSensitive: setPanelSensitive(printer, 1); break;
    case PrinterWindowEvent::PrinterWindowSensitive: setPrinterWindowSensitive(printer, 1); break;
    case PrinterWindowEvent::PrinterWindowBusy: showPrinterWindowBusy(printer); break;
    // A null widget makes closeExtendedStatusWindow treat the close as coming from outside the
    // window, so all of the StatusNode's words are cleared.
    case PrinterWindowEvent::CloseExtendedStatus: closeExtendedStatusWindow(nullptr, printer, nullptr); break;
    case PrinterWindowEvent::ClosePrinterWindow: closePrinterWindow(nullptr, printer, nullptr); break;
    case PrinterWindowEvent::DestroyPanel: panelDestroyed(nullptr, printer, nullptr); break;
    case PrinterWindowEvent::ClosePrinterStatus: close_printer_status(printer); break;
    case PrinterWindowEvent::OpenPrinterWindow: schedule_printer_graphic(printer); break;
    }
}
