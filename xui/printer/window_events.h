// The printer-window events that the data model sends through
// NotifyPrinterWindows (runtime/display.h) while X is the interface, and
// that X code sends directly.
#pragma once

#include "runtime/printer_window_event.h"

struct NodePtr;

void DispatchPrinterWindowEvent(NodePtr* printer, PrinterWindowEvent event);
