// The printer-window events 0 to 11 that the data model sends through
// NotifyPrinterWindows (runtime/display.h) while X is the interface, and
// that X code sends directly.
#pragma once

struct NodePtr;

void DispatchPrinterWindowEvent(NodePtr* printer, int event);
