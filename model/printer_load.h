// Loading the printers from the Corvane server: the server's printer list,
// every printer's entry, the count of printers that answered against the
// loading time limit, and the loops that pump the server's events and
// redraw what the replies changed.
#pragma once

#include <cstdint>

struct PrinterNode;

// Fills the list of all printers from the server's printer list (nothing
// with "-G" or "-h") and starts the lookups of their host names; 0, or -1
// after showPrinterListFailure's message.
int loadPrinterList();
// Says why the server's printer list did not come (what
// qv_get_printer_list gave): message 400, or for a malformed list
// GENServListMalformed.
void showPrinterListFailure(int got);
// Gives the printers of the server's list the host names their lookups
// found by their deadline (host_names.h); the others keep their addresses.
// pump: takes in the server's replies while it waits. Nothing when every
// printer loaded has had its name already.
void name_loaded_printers(bool pump);
// Asks for the entry of every printer of the list of all printers (not
// again for one asked for already), through the client's request window,
// and waits for them as the program needs: the commands until every entry
// is in or given up, bounded by the loading time-out (which ends the
// program); the full manager not. Names the loaded printers
// (name_loaded_printers): the full manager before its requests, the
// commands once their entries are in.
void getPrinterEntries();
// Waits, bounded by the loading time-out, until no printer chosen on the
// command line is still being added and no entry is still asked for.
void waitForShownPrinters();
// False when printers are on view and not one of them got its entry: the
// load failed (every request given up).
bool shownPrintersLoaded();
// "Loading printers failed, ..." on standard error.
void reportLoadFailure();
// Runs passes of the event pump without waiting, up to pumpPassLimit of
// them, and fewer once a pass finds no datagram. The passes run.
int pumpServerEvents(int passes);
// The passes asked for: 0 means 5; the full manager runs at most 5, or 50
// for more than 50.
int pumpPassLimit(int passes);
// Pumps, then shows what the replies changed; 0.
int refreshPrinterScreen(int unused);

// Seconds allowed for loading: QV_CLIENT_TIMEOUT, at least 360, at most 1800.
int loadTimeoutSeconds();
unsigned char loadingDone();
// The number of the printer that replied last while printers are added.
uint32_t lastReplyPrinter();
void setLastReplyPrinter(uint32_t number);

// ---- the count of answering printers (called by the callbacks) ---------------------
// Prepares the count on the first callback of the run.
void startLoadAccounting();
void countStatusReply(const PrinterNode* printer);
void countErrorReply(const PrinterNode* printer);
// The full manager's printer that cannot be watched (no kept session to
// spare) reports no status: it counts as answered.
void countUnwatchedPrinter(const PrinterNode* printer);
bool directPortsAdded();
void setDirectPortsAdded();

// Tests: the loading state back to its start.
void reset_printer_load();
