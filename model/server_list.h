// The server's own list of printers for the selections that do not load
// every printer (the host list, "-G", "-D" with a host): whether the server
// has a printer is asked of that list, never by asking it to add one.
#pragma once

#include "model/nodes.h"
#include "model/printer_records.h"

// The row of the server's printer at the host's address and that port:
// made from the server's printer list (asked for once in a run), joined to
// the list of all printers, and its entry asked for. Null when the server
// has no such printer, or when its list cannot be had (message 400).
NodePtr* serverPrinterRow(const HostRecord* host, char port);
// The same for a port of any kind: a raw port, or none.
NodePtr* serverPrinterRow(const HostRecord* host, const PrinterPort& port);

// Tests: the server's list is asked for again on the next call.
void reset_server_list();
