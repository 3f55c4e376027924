// Helpers on printer records: the text forms of addresses and ports, the
// "host:port" argument, safe accessors of names and communities, the
// children of a printer, its port mode, and the two requests that fill a
// record from the server with the count of printers awaiting an answer.
#pragma once

#include <cstdint>
#include <string>

#include "client/qvapi.h"
#include "model/nodes.h"
#include "runtime/outside_text.h"

// ---- addresses and texts ---------------------------------------------------------
// The four address bytes (network order) and a zero byte, in a buffer that
// the next call overwrites; all zero for kinds other than 1, 2 and 3.
const unsigned char* get_printer_address(const AdapterAddress* address);
// The port character of a kind-1 address, else 0.
char get_port_char(const AdapterAddress* address);
// "a.b.c.d" (kinds 2 and 3) or "a.b.c.d:p" (kind 1); the next call
// overwrites the text.
const char* format_address(const AdapterAddress* address);
// The port character of "host[:p]": '1' without ":"; cuts the text at the
// ":" in place. 0 after message 376 (nothing after ":") or 307 (more than
// one character).
char parse_port(char* host_spec);
// The port of a printer as the host arguments of the records name it
// (lsvntprt -L, the view files): a port character (kind 1, "host:p"), a
// port number (kind 2, "host:#9100") or none (kind 3, "host:#none").
struct PrinterPort {
    uint8_t kind = QV_ADDR_PORT_CHAR;
    char port_char = '1';
    uint16_t number = 0;
};
// The port of "host[:p]", "host:#N" (N of 1 to 65535) or "host:#none";
// cuts the text at the ":" in place. False after message 376 or 307.
bool parse_printer_port(char* host_spec, PrinterPort* port);
PrinterPort port_of(const AdapterAddress* address);
bool port_matches(const AdapterAddress* address, const PrinterPort& port);
// The port as the host arguments write it: "p", "#N" or "#none".
std::string port_text(const PrinterPort& port);
// The port's character for the messages of "%s:%c": "#" for kinds 2 and 3.
char port_message_char(const PrinterPort& port);
// The address as a view file holds it: "a.b.c.d:" and the port's text.
std::string view_address(const AdapterAddress* address);
void blanks_to_underscores(char* text);
// A new copy of the value of the text's "size_" field up to ";", or null.
char* get_size_value(const char* text);
// A new copy of the text up to its first ";".
char* get_text_before_semicolon(const char* text);
// A new text "%.1f MB" of the number divided by 1024000.
char* format_megabytes(const char* number_text);

// ---- lookups and accessors ---------------------------------------------------------
// The first printer of the list with that number, or null; its row. Both
// look the number up in the list's index (model/node_index.h).
PrinterNode* find_printer_by_number(uint32_t number, NodeList* printers);
NodePtr* find_printer_row(uint32_t number, NodeList* printers);
// The first row of the list that holds that printer record, or null.
NodePtr* find_row_of(NodeList* printers, const PrinterNode* printer);
// The printer record of a kind-14 row, or null.
PrinterNode* printer_of(const NodePtr* row);
PanelNode* get_panel_node(const PrinterNode* printer);
// The texts a person reads of a printer, as outside text (they come from
// the server and the name service): the name, or the host name when the
// name is empty; the model name, or the text of message 424 when it is
// empty; the host name.
OutsideText get_printer_label(const PrinterNode* printer);
OutsideText get_printer_model(const PrinterNode* printer);
OutsideText get_printer_host(const PrinterNode* printer);
// The same texts as they came, for sorting, matching and requests; ""
// for none. Shown only through the accessors above.
const char* printer_label_bytes(const PrinterNode* printer);
const char* printer_host_bytes(const PrinterNode* printer);
// The server's texts of the printer, "" for none.
OutsideRef get_printer_name(const PrinterNode* printer);
OutsideRef get_read_community(const PrinterNode* printer);
OutsideRef get_write_community(const PrinterNode* printer);
// 0 none, 1 unidirectional, 2 bidirectional, 3 bidirectional with alerts.
int get_port_mode(const PrinterNode* printer);

// ---- requests and the pending count ------------------------------------------------
// "Add printer" with the printer's name and communities (request state 2).
void request_printer_add(PrinterNode* printer, RequestCallback callback);
// "Get printer entry" (request state 1).
void request_printer_entry(PrinterNode* printer, RequestCallback callback);
void increment_pending_requests();
void decrement_pending_requests();
int get_pending_requests();
// Test seam: the count back to 0.
void reset_pending_requests();
