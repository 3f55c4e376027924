// The client-side lists of the printers the Corvane server manages (all,
// pending, shown, removed), the process-wide printer numbers, adding,
// removing and refreshing a printer, finding one by host and port, sorting
// a list for display, the one print server chosen with "-G", and the text
// of one line of the printer list.
#pragma once

#include <cstdint>
#include <string>

#include "model/nodes.h"
#include "model/printer_records.h"

// ---- the lists ---------------------------------------------------------------------
// Every row is a kind-14 NodePtr named by the host name holding a
// PrinterNode. Shown shares its rows with All and never frees them.
NodeList* allPrinters();
NodeList* pendingPrinters();
NodeList* shownPrinters();
NodeList* removedPrinters();
NodeList* sparePrinters();
void setAllPrinters(NodeList* list);
void setPendingPrinters(NodeList* list);
void setShownPrinters(NodeList* list);
void setRemovedPrinters(NodeList* list);
void setSparePrinters(NodeList* list);
// The four lists, new and empty (capacity 10 each).
void create_printer_lists();
// Frees the lists: all, pending and removed with their rows, shown alone.
void free_printer_lists();
// A new row for the printer (kind 14, named by its host name), or null.
NodePtr* make_printer_row(PrinterNode* printer);
// True when the list holds a row of that printer record.
bool list_holds(const NodeList* list, const PrinterNode* printer);

// ---- printers ----------------------------------------------------------------------
// 1, 2, 3, ...: never reused within the process.
uint32_t nextPrinterNumber();
// Asks the server to add "host[:p]" ("host:#N" and "host:#none" too,
// parse_printer_port) with the communities and name (the host
// name for an empty one). The row of a printer already known; null for a
// printer now being added (it waits in the pending list) and after a
// message (bad port, unknown host, 230 already pending).
NodePtr* addPrinter(const char* host_spec, const char* read_community,
                    const char* write_community, const char* name);
// 1 once addPrinter has sent an add request.
int printerAdded();
void removePrinter(PrinterNode* printer);
void refreshPrinter(PrinterNode* printer);
// 1 and the printer's number after refreshPrinter asked the server.
int refreshAsked();
uint32_t refreshedPrinter();
// The X printer list has updated the refreshed printer's row.
void clearRefreshAsked();
// The row of the list whose host is host_spec's host (whole names compared)
// and, with match_port, whose port is port. host_out (may be null) receives
// the resolved host record, which the caller then owns (null when the host
// is unknown: message 302).
NodePtr* findPrinterByHost(const char* host_spec, char port, HostRecord** host_out,
                           NodeList* list, bool match_port);
// The same for a port of any kind (always matched).
NodePtr* findPrinterByHostPort(const char* host_spec, const PrinterPort& port,
                               HostRecord** host_out, NodeList* list);
// Two host names name the same host: every dot-separated component equal.
bool same_host_name(const char* a, const char* b);

// ---- sorting -----------------------------------------------------------------------
// By label (or host name), ties by port; nothing while sorting is suspended.
void sortPrinters(NodeList* list, bool by_host_name);
void setSortSuspended(unsigned char suspended);
unsigned char sortSuspended();
void setSortingPrinters(unsigned char sorting);
unsigned char sortingPrinters();

// ---- the "-G" print server ------------------------------------------------------------
// Keeps the host (owned from then on), port character (0 for none) and text.
void setDirectHost(HostRecord* host, char port, const char* host_text);
bool matchesDirectHost(const PrinterNode* printer, bool check_port);
// Adds or shows the further ports of the "-G" print server; see the lists.
bool addDirectHostPorts(PrinterNode* printer);

// ---- the printer list's lines -------------------------------------------------------
// What a printer's line shows, as the printer and the server gave it: its
// label, port character (' ' for none), model, and status (or the first
// line of the error text of a printer that is down); clears the status
// node's changed byte.
struct PrinterLineParts {
    std::string label, model, state;
    char port = ' ';
};
PrinterLineParts printerLineParts(PrinterNode* printer);
// A new text for a terminal: label, port, model and status (or the first
// line of the error text of a printer that is down), each in its terminal
// form (OutsideText::terminal) before the columns are laid out in cells; a label longer
// than its 21 cells ends in ">". Clears the status node's changed byte.
char* printerLineText(PrinterNode* printer);
bool printerListChanged(NodeList* list);
void setPrinterListDirty(unsigned char dirty);
unsigned char printerListDirty();

// Tests: empties and frees every list and resets the module's state.
void reset_printer_lists();
