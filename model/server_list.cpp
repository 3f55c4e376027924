// The server's printer list for the selections that name their printers:
// asked for once, then looked up by address and port.
#include "model/server_list.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/qvapi.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_load.h"
#include "model/printer_records.h"
#include "runtime/nls.h"

namespace {

// Set before the request is sent, so a failed request shows its message once and is not repeated
// in the run; only reset_server_list clears it.
bool asked = false;
// Copies of the server's entries, owned here: the library's array and its entries are freed once
// copied.
std::vector<AdapterAddress> serverPrinters;

void askOnce()
{
    if (asked)
        return;
    asked = true;
    AdapterAddress** list = nullptr;
    uint32_t count = 0;
    // Any result other than 1 is shown as a failure and leaves the copy empty, so every later
    // lookup in the run returns null.
    const int got = qv_get_printer_list(&list, &count);
    if (got != 1) {
        showPrinterListFailure(got);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (list && list[i])
            serverPrinters.push_back(*list[i]);
        if (list)
            std::free(list[i]);
    }
    std::free(list);
}

const AdapterAddress* findAddress(const HostRecord* host, const PrinterPort& port)
{
    // A match needs the port and the host's first address, compared over the bytes of a.ip; the
    // pointer returned points into the vector and lasts only until it is cleared or grows.
    for (const AdapterAddress& a : serverPrinters)
        if (port_matches(&a, port) && std::memcmp(a.ip, host->h_addr_list[0], sizeof a.ip) == 0)
            return &a;
    return nullptr;
}

}  // namespace

NodePtr* serverPrinterRow(const HostRecord* host, char port)
{
    PrinterPort wanted;
    wanted.port_char = port;
    return serverPrinterRow(host, wanted);
}

NodePtr* serverPrinterRow(const HostRecord* host, const PrinterPort& port)
{
    if (!host || !host->h_addr_list || !host->h_addr_list[0])
        return nullptr;
    askOnce();
    const AdapterAddress* address = findAddress(host, port);
    if (!address)
        return nullptr;
    PrinterInfo info{};
    info.address = *address;
    PrinterNode* printer = create_printer_node_from_info(&info, nextPrinterNumber());
    NodePtr* row = printer ? make_printer_row(printer) : nullptr;
    if (!row || append_node_list(allPrinters(), row) != 0) {
        if (row)
            free_node_ptr(row, 0);
        else
            free_printer_node(printer);
        return nullptr;
    }
    // Like the load of the whole list, through the request window.
    const int saved = qv_request_window();
    // The entry request goes out with the load window as request window; the previous one is
    // restored afterwards.
    qv_set_request_window(qv_load_window());
    request_printer_entry(printer, qvCallback);
    qv_set_request_window(saved);
    return row;
}

void reset_server_list()
{
    asked = false;
    serverPrinters.clear();
}
