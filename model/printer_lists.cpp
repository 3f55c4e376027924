// The printer lists and the operations on whole printer records: numbers,
// add, remove, refresh, find by host, sort, the "-G" print server and the
// printer list's line text.
#include "model/printer_lists.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/node_index.h"
#include "model/printer_callbacks.h"
#include "model/printer_load.h"
#include "model/printer_records.h"
#include "model/server_list.h"
#include "model/printer_selection.h"
#include "model/status.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/visible.h"
#include "runtime/outside_text.h"
#include "runtime/privilege.h"
#include "runtime/terminal_text.h"

namespace {

// The lists, indexed by ListSlot; the spare slot is only ever set from outside, never created or
// freed here.
NodeList* lists[5] = {};  // all, pending, shown, removed, spare
enum ListSlot { ALL, PENDING, SHOWN, REMOVED, SPARE };

// Pre-incremented by nextPrinterNumber, so printers are numbered from 1, and 0 can mean "no
// printer" (as in set_current_printer_id(0) and refreshedNumber).
uint32_t printerCounter = 0;
int added = 0;
int refreshAskedFlag = 0;
uint32_t refreshedNumber = 0;
// It starts set, so the first printerListChanged call reports a change and the whole list is
// drawn.
unsigned char listRedraw = 1;
// It starts set, so sortPrinters does nothing until sorting is allowed.
unsigned char sortSuspendedFlag = 1;
unsigned char sortingFlag = 0;

// The "-G" host record is owned here: it is freed when replaced and on reset. A port of 0 means
// all of its ports.
HostRecord* directHost = nullptr;
char directPort = 0;
std::string directHostText;

constexpr size_t kNameMax = 80;

// Removes the row of that printer from the list (not freed).
void removeRowOf(NodeList* list, const PrinterNode* printer)
{
    // The row that remove_printer_by_id hands back is dropped here, not freed; the caller keeps
    // the row through another list.
    if (printer)
        remove_printer_by_id(list, printer->number);
}

// The sort key of a row: its label (or host name), then its port.
int compareRows(const NodePtr* a, const NodePtr* b, bool by_host_name)
{
    const PrinterNode* pa = printer_of(a);
    const PrinterNode* pb = printer_of(b);
    int c = by_host_name ? compare_strings(pa && pa->host ? pa->host->h_name.bytes() : nullptr,
                                           pb && pb->host ? pb->host->h_name.bytes() : nullptr)
                         : compare_strings(pa ? printer_label_bytes(pa) : nullptr,
                                           pb ? printer_label_bytes(pb) : nullptr);
    if (c != 0)
        return c;
    char porta = pa && pa->info ? get_port_char(&pa->info->address) : 0;
    char portb = pb && pb->info ? get_port_char(&pb->info->address) : 0;
    // Rows whose names are equal are ordered by port as unsigned characters: a row without a port
    // (0) first, then '1' before '2'.
    return (unsigned char)porta - (unsigned char)portb;
}

// Appends the row to the shown list only when no shown row has the same host and port, and returns
// whether it did.
bool showRowOnce(NodePtr* row, const char* host, char port)
{
    std::string spec = host;
    if (findPrinterByHost(spec.c_str(), port, nullptr, shownPrinters(), true) != nullptr)
        return false;
    append_node_list(shownPrinters(), row);
    return true;
}

}  // namespace

// ---- the lists ---------------------------------------------------------------------

NodeList* allPrinters() { return lists[ALL]; }
NodeList* pendingPrinters() { return lists[PENDING]; }
NodeList* shownPrinters() { return lists[SHOWN]; }
NodeList* removedPrinters() { return lists[REMOVED]; }
NodeList* sparePrinters() { return lists[SPARE]; }
void setAllPrinters(NodeList* list) { lists[ALL] = list; }
void setPendingPrinters(NodeList* list) { lists[PENDING] = list; }
void setShownPrinters(NodeList* list) { lists[SHOWN] = list; }
void setRemovedPrinters(NodeList* list) { lists[REMOVED] = list; }
void setSparePrinters(NodeList* list) { lists[SPARE] = list; }

NodePtr* make_printer_row(PrinterNode* printer)
{
    return printer ? create_node_ptr(PRINTER, printer, printer_host_bytes(printer)) : nullptr;
}

bool list_holds(const NodeList* list, const PrinterNode* printer)
{
    return find_row_of(const_cast<NodeList*>(list), printer) != nullptr;
}

void create_printer_lists()
{
    for (int slot : {ALL, PENDING, SHOWN, REMOVED})
        lists[slot] = create_node_list(10);
}

void free_printer_lists()
{
    // The all, pending and removed lists own their rows and free them. The shown list shares rows
    // with the all list, so only the list itself is freed.
    for (int slot : {ALL, PENDING, REMOVED}) {
        NodeList* list = lists[slot];
        for (int i = 0; list && i <= list->last; ++i)
            free_node_ptr(list->items[i], 0);
        free_node_list(list);
        lists[slot] = nullptr;
    }
    free_node_list(lists[SHOWN]);
    lists[SHOWN] = nullptr;
    lists[SPARE] = nullptr;
}

void reset_printer_lists()
{
    free_printer_lists();
    printerCounter = 0;
    added = 0;
    refreshAskedFlag = 0;
    refreshedNumber = 0;
    listRedraw = 1;
    sortSuspendedFlag = 1;
    sortingFlag = 0;
    free_host_record(directHost);
    directHost = nullptr;
    directPort = 0;
    directHostText.clear();
    reset_server_list();
}

// ---- printers ----------------------------------------------------------------------

uint32_t nextPrinterNumber()
{
    return ++printerCounter;
}

int printerAdded()
{
    return added;
}

NodePtr* addPrinter(const char* host_spec, const char* read_community,
                    const char* write_community, const char* name)
{
    std::string host = host_spec ? host_spec : "";
    PrinterPort port;
    if (!parse_printer_port(&host[0], &port))
        return nullptr;
    // parse_printer_port writes into the buffer, and it may cut the host at the port separator;
    // resizing to strlen drops whatever follows the new terminator.
    host.resize(std::strlen(host.c_str()));
    HostRecord* resolved = nullptr;
    // An add already on its way is refused with a message; the lookup's host record is only wanted
    // in order to free it.
    if (findPrinterByHostPort(host.c_str(), port, &resolved, pendingPrinters()) != nullptr) {
        NLSShow(msg::GENCantAddSecondTime, MESSAGE_INFO, "CAST", nullptr,
                OutsideText(host).terminal(), ShownChar(port_message_char(port)));
        free_host_record(resolved);
        return nullptr;
    }
    // A null host record means the host is unknown; findHostIn has already shown that message.
    if (resolved == nullptr)
        return nullptr;
    // A printer the list of all printers already holds is returned as it is, and no request is
    // sent.
    NodePtr* known = findPrinterByHostPort(host.c_str(), port, nullptr, allPrinters());
    if (known != nullptr) {
        free_host_record(resolved);
        return known;
    }
    PrinterNode* printer =
        create_printer_node(resolved, nextPrinterNumber(), (unsigned char)port.port_char);
    if (printer == nullptr) {
        free_host_record(resolved);
        return nullptr;
    }
    // A raw port or none: the address says so.
    printer->info->address.kind = port.kind;
    printer->info->address.port = port.number;
    const char* label = name && *name ? name : printer_host_bytes(printer);
    // The label is the given name, or else the host name, cut to kNameMax characters.
    printer->info->name = strdup(CutToCharacters(label, kNameMax).c_str());
    printer->info->read_community = dup_string(read_community);
    printer->info->write_community = dup_string(write_community);
    NodePtr* row = make_printer_row(printer);
    // If the row cannot be listed it is freed, or the bare printer when no row was made.
    if (row == nullptr || append_node_list(pendingPrinters(), row) != 0) {
        if (row)
            free_node_ptr(row, 0);
        else
            free_printer_node(printer);
        return nullptr;
    }
    // The new printer stays in the pending list; entryArrived moves its row to the all and shown
    // lists when the entry comes back. The call returns null even then, since the result only
    // arrives through the callbacks.
    request_printer_add(printer, qvCallback);
    added = 1;
    return nullptr;
}

void removePrinter(PrinterNode* printer)
{
    if (printer == nullptr)
        return;
    // The first call moves the row from the all list to the removed list. A later call, made by
    // checkSuccessCallback after each registration is undone, no longer finds it there and goes
    // straight to the unregistering steps.
    NodePtr* row = remove_printer_by_id(allPrinters(), printer->number);
    if (row != nullptr) {
        append_node_list(removedPrinters(), row);
        removeRowOf(allPrinters(), printer);
        removeRowOf(shownPrinters(), printer);
        if (current_printer_id() == printer->number)
            set_current_printer_id(0);
    }
    // The removal itself is asked for only when neither a status nor a panel registration is left.
    // Otherwise checkSuccessCallback clears each one as its undo is confirmed and calls this
    // function again.
    bool sent = false;
    StatusNode* status = get_status_node(printer);
    if (status && status->registered) {
        stop_status_monitor(printer, checkSuccessCallback);
        sent = true;
    }
    PanelNode* panel = get_panel_node(printer);
    if (panel && panel->registered && printer->info) {
        qv_unregister_panel(&printer->info->address, checkSuccessCallback,
                            intptr_t(printer->number));
        sent = true;
    }
    if (!sent && printer->info) {
        qv_remove_printer(&printer->info->address, checkSuccessCallback,
                          intptr_t(printer->number));
        NotifyPrinterWindows(find_row_of(removedPrinters(), printer),
                             PrinterWindowEvent::ClosePrinterStatus);
    }
}

void refreshPrinter(PrinterNode* printer)
{
    StatusNode* status = get_status_node(printer);
    if (status == nullptr || printer->info == nullptr)
        return;
    // updatePrinterStatus clears this flag and shows the refreshed message when the next status
    // report arrives; requestTimedOut uses it to send the refresh again.
    status->refresh_requested = 1;
    // With no status request outstanding the server is asked for a refresh, and this printer is
    // recorded as the one refreshed. Otherwise the status monitor is registered again.
    if (status->pending == 0) {
        refreshAskedFlag = 1;
        refreshedNumber = printer->number;
        qv_refresh_printer(&printer->info->address, qvCallback, intptr_t(printer->number));
    } else {
        status->registered = 0;
        start_status_monitor(printer, qvCallback);
    }
}

int refreshAsked()
{
    return refreshAskedFlag;
}

void clearRefreshAsked()
{
    refreshAskedFlag = 0;
    refreshedNumber = 0;
}

uint32_t refreshedPrinter()
{
    return refreshedNumber;
}

bool same_host_name(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    // Component by component, and as many on both sides: "a" is not "a.b.c".
    for (;;) {
        // Each side's next component runs up to its next dot. For "a.b" against "a.b" both steps
        // match and both names end together, giving true. For "a" against "a.b" the first name
        // ends while the second still has a dot, giving false. The comparison is case-sensitive.
        size_t la = std::strcspn(a, ".");
        size_t lb = std::strcspn(b, ".");
        if (la != lb || std::strncmp(a, b, la) != 0)
            return false;
        if (a[la] == '\0' || b[lb] == '\0')
            return a[la] == b[lb];
        a += la + 1;
        b += lb + 1;
    }
}

namespace {

// The row of the list whose host is host_spec's host and whose port
// matches; message 302 (with port) for an unknown host.
template <typename PortMatch>
NodePtr* findHostIn(const char* host_spec, char port, HostRecord** host_out, NodeList* list,
                    PortMatch matches)
{
    // The rows' names as they are compared from now on.
    name_loaded_printers(false);
    HostRecord* host = create_host_record(host_spec);
    NodePtr* found = nullptr;
    if (host == nullptr) {
        NLSShow(msg::GENInvalidAdapter, MESSAGE_INFO, "", "", OutsideText(host_spec).terminal(),
                ShownChar(port));
    } else {
        // The first row that passes both the port test and the name test wins.
        for (int i = 0; list && i <= list->last && !found; ++i) {
            PrinterNode* printer = printer_of(list->items[i]);
            if (printer == nullptr)
                continue;
            if (!matches(printer))
                continue;
            if (same_host_name(host->h_name.bytes(), printer_host_bytes(printer)))
                found = list->items[i];
        }
    }
    // With host_out the caller receives the host record, which may be null, and must free it;
    // without it the record is freed here.
    if (host_out)
        *host_out = host;
    else
        free_host_record(host);
    return found;
}

}  // namespace

NodePtr* findPrinterByHost(const char* host_spec, char port, HostRecord** host_out,
                           NodeList* list, bool match_port)
{
    PrinterPort wanted;
    wanted.port_char = port;
    // With match_port false every row's port is accepted.
    return findHostIn(host_spec, port, host_out, list, [&](const PrinterNode* printer) {
        return !match_port || (printer->info && port_matches(&printer->info->address, wanted));
    });
}

NodePtr* findPrinterByHostPort(const char* host_spec, const PrinterPort& port,
                               HostRecord** host_out, NodeList* list)
{
    return findHostIn(host_spec, port_message_char(port), host_out, list,
                      [&](const PrinterNode* printer) {
                          return printer->info && port_matches(&printer->info->address, port);
                      });
}

// ---- sorting -----------------------------------------------------------------------

// A stable sort: printers with the same key keep their order.
void sortPrinters(NodeList* list, bool by_host_name)
{
    // Nothing is sorted while sorting is suspended or when the list has fewer than two rows.
    if (sortSuspendedFlag || list == nullptr || list->last < 1)
        return;
    std::stable_sort(list->items, list->items + list->last + 1,
                     [by_host_name](const NodePtr* a, const NodePtr* b) {
                         return compareRows(a, b, by_host_name) < 0;
                     });
    // The rows have moved, so the list's index is rebuilt to match their new order.
    reindex_node_list(list);
}

void setSortSuspended(unsigned char suspended) { sortSuspendedFlag = suspended; }
unsigned char sortSuspended() { return sortSuspendedFlag; }
void setSortingPrinters(unsigned char sorting) { sortingFlag = sorting; }
unsigned char sortingPrinters() { return sortingFlag; }

// ---- the "-G" print server ------------------------------------------------------------

void setDirectHost(HostRecord* host, char port, const char* host_text)
{
    // Takes ownership of host and frees the record it replaces, unless the same record is passed
    // in again.
    if (host != directHost)
        free_host_record(directHost);
    directHost = host;
    directPort = port;
    directHostText = host_text ? host_text : "";
}

bool matchesDirectHost(const PrinterNode* printer, bool check_port)
{
    if (directHost == nullptr || printer == nullptr || printer->info == nullptr ||
        directHost->h_addr_list == nullptr || directHost->h_addr_list[0] == nullptr)
        return false;
    // Only the first four bytes of the first address of the direct host are compared with the
    // printer's address.
    if (std::memcmp(get_printer_address(&printer->info->address), directHost->h_addr_list[0], 4) != 0)
        return false;
    // The port counts only when "-G" gave one and check_port asks for it.
    return !(directPort != 0 && check_port && get_port_char(&printer->info->address) != directPort);
}

bool addDirectHostPorts(PrinterNode* printer)
{
    // A port given with "-G" means there is nothing to add, and the caller can mark the work done.
    // Without a direct host there is nothing either.
    if (directPort != 0)
        return true;
    if (directHost == nullptr)
        return false;
    bool r = matchesDirectHost(printer, false);
    if (!r)
        return false;
    std::string host = host_record_name_bytes(directHost);
    unsigned type = printer->info->server_type;
    // The ports depend on the server type: "1" always, '2' for types 3, 4, 9 and 10, and '9' for
    // types 4 and 10. Type 4, for example, gives "129".
    std::string ports = "1";
    if (type == 3 || type == 4 || type == 9 || type == 10)
        ports += '2';
    if (type == 4 || type == 10)
        ports += '9';
    for (char port : ports) {
        // A port whose add is still pending is left alone. A port already known is shown once and
        // its entry is asked for again.
        if (findPrinterByHost(host.c_str(), port, nullptr, pendingPrinters(), true) != nullptr)
            continue;
        NodePtr* row = findPrinterByHost(host.c_str(), port, nullptr, allPrinters(), true);
        if (row != nullptr) {
            showRowOnce(row, host.c_str(), port);
            request_printer_entry(printer_of(row), qvCallback);
            continue;
        }
        // Only a privileged user adds to the server a port it lacks.
        if (!IsPrivileged())
            continue;
        char spec[300];
        // The spec is "host:port", e.g. the host followed by ":2", parsed again by addPrinter.
        std::snprintf(spec, sizeof spec, "%s:%c", host.c_str(), port);
        row = addPrinter(spec, get_read_community(printer).bytes(),
                         get_write_community(printer).bytes(), get_printer_name(printer).bytes());
        if (row != nullptr)
            showRowOnce(row, host.c_str(), port);
    }
    return r;
}

// ---- the printer list's lines -------------------------------------------------------

PrinterLineParts printerLineParts(PrinterNode* printer)
{
    PrinterLineParts parts;
    if (printer == nullptr)
        return parts;
    StatusNode* status = get_status_node(printer);
    char port = printer->info ? get_port_char(&printer->info->address) : 0;
    parts.port = port != 0 ? port : ' ';
    const char* state = status_text(status).bytes();
    if (status == nullptr) {
        // The entry has not arrived yet: its status is still being retrieved.
        static char* retrieving = nullptr;
        if (retrieving == nullptr)
            retrieving = NLSFormat(msg::STARetrieving);
        state = retrieving ? retrieving : "";
    } else if (!status_watched(status)) {
        // Not watched: no status, not even one kept from an earlier watch.
        state = "";
    } else if (std::strcmp(state, status_text(nullptr).bytes()) == 0 &&
               printer->error_text.bytes()) {
        if (char* end = std::strchr(printer->error_text.bytes(), '\n'))
            *end = '\0';
        state = printer->error_text.bytes();
    }
    parts.label = get_printer_label(printer).bytes();
    parts.model = get_printer_model(printer).bytes();
    parts.state = state ? state : "";
    // Clearing the flag here marks the row as drawn, so printerListChanged does not report it
    // again.
    if (status)
        status->changed = 0;
    return parts;
}

char* printerLineText(PrinterNode* printer)
{
    if (printer == nullptr)
        return nullptr;
    PrinterLineParts parts = printerLineParts(printer);
    // "%-21.21s      %c   %-22.22s %s", its columns counted in the
    // terminal's cells with the texts as they will be shown; a label cut to
    // its column says so.
    std::string line = TerminalField(OutsideText(parts.label).terminal(), 21, true);
    // The port gets a single cell between fixed gaps of six and three blanks.
    line += "      " + OutsideText(std::string(1, parts.port)).terminal().str() + "   ";
    line += TerminalField(OutsideText(parts.model).terminal(), 22) + " " +
            OutsideText(parts.state).terminal().str();
    // The caller owns the line and frees it with free.
    return strdup(line.c_str());
}

bool printerListChanged(NodeList* list)
{
    if (listRedraw) {
        listRedraw = 0;
        return true;
    }
    // Every change of a printer's status is marked (mark_status_changed),
    // and the look goes round the list from the printer found changed last:
    // while the rows of many changed printers are drawn, each look passes
    // over those drawn since the last, not over the whole list.
    if (!list || !status_changes_pending())
        return false;
    static int from = 0;
    const int n = list->last + 1;
    // The search wraps around the list. With 5 rows and from 3 it checks rows 3, 4, 0, 1 and 2.
    // The modulo also keeps it in range when the list has shrunk below from.
    for (int k = 0; k < n; ++k) {
        int i = (from + k) % n;
        StatusNode* status = get_status_node(printer_of(list->items[i]));
        if (status && status->changed) {
            from = i;
            return true;
        }
    }
    // No changed row was found, so the pending changes are marked as drawn and later looks return
    // false at once.
    status_changes_drawn();
    return false;
}

// Setting this forces the next printerListChanged call to report a change, whatever the status
// flags say.
void setPrinterListDirty(unsigned char dirty) { listRedraw = dirty; }
unsigned char printerListDirty() { return listRedraw; }
