// Helpers on printer records: address texts, the port of a host argument,
// accessors that answer "" for what a record lacks, the port mode, and the
// entry and add requests with the count of printers awaiting an answer.
#include "model/printer_records.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/gengui.h"
#include "model/node_index.h"
#include "model/status.h"
#include "runtime/nls.h"

namespace {

// Number of printers with a request outstanding. It rises only through markRequested when a
// printer's request_state leaves 0, and it falls through decrement_pending_requests, which stops
// at 0.
int pendingRequests = 0;

// Raises the pending count when a printer goes from no request to one.
void markRequested(PrinterNode* printer, int state)
{
    // Only the step from no request to one is counted. A printer asked again (state 1, then add
    // with state 2) still counts once.
    if (printer->request_state == 0)
        increment_pending_requests();
    printer->request_state = state;
}

// A request that could not be encoded is never answered: the printer goes
// back to the state it had.
void unmarkRequested(PrinterNode* printer, int before)
{
    // The count is lowered only when markRequested raised it: the printer had no request before
    // and has one now. Example: state 0, the add marks 2 and the count rises; the add fails to
    // encode, so the count falls and the state goes back to 0. If the state was 1 before, the
    // count stays.
    if (before == 0 && printer->request_state != 0)
        decrement_pending_requests();
    printer->request_state = before;
}

}  // namespace

// ---- addresses and texts ---------------------------------------------------------

const unsigned char* get_printer_address(const AdapterAddress* address)
{
    static unsigned char bytes[5];
    std::memset(bytes, 0, sizeof bytes);
    if (address && address->kind >= QV_ADDR_PORT_CHAR && address->kind <= QV_ADDR_HOST)
        std::memcpy(bytes, address->ip, 4);
    return bytes;
}

char get_port_char(const AdapterAddress* address)
{
    return address && address->kind == QV_ADDR_PORT_CHAR ? address->port_char : 0;
}

const char* format_address(const AdapterAddress* address)
{
    // INET_ADDRSTRLEN plus room for ":" and one port character. The text is static, so the next
    // call overwrites it.
    static char text[INET_ADDRSTRLEN + 3];
    char dotted[INET_ADDRSTRLEN];
    // get_printer_address returns its own static buffer, which inet_ntop reads at once before
    // anything else can overwrite it.
    inet_ntop(AF_INET, get_printer_address(address), dotted, sizeof dotted);
    if (address && address->kind == QV_ADDR_PORT_CHAR)
        std::snprintf(text, sizeof text, "%s:%c", dotted, address->port_char);
    else
        std::snprintf(text, sizeof text, "%s", dotted);
    return text;
}

// Without a ":" (or with a null text) the port is '1'. The ":" is cut to '\0' before the checks,
// so the host text is shortened even when 0 is returned. Examples: "host:2" gives "host" and '2';
// "host:" gives message and 0; "host:12" gives message and 0.
char parse_port(char* host_spec)
{
    char* colon = host_spec ? std::strchr(host_spec, ':') : nullptr;
    if (colon == nullptr)
        return '1';
    *colon = '\0';
    const char* port = colon + 1;
    if (*port == '\0') {
        NLSShow(msg::GENPortNeeded, MESSAGE_INFO, "IP", nullptr);
        return 0;
    }
    if (port[1] != '\0') {
        NLSShow(msg::GENInvalidPort, MESSAGE_INFO, "IP", nullptr, port);
        return 0;
    }
    return *port;
}

bool parse_printer_port(char* host_spec, PrinterPort* port)
{
    *port = PrinterPort();
    char* colon = host_spec ? std::strchr(host_spec, ':') : nullptr;
    const char* text = colon ? colon + 1 : "";
    // Only "#" followed by more text takes the number path. A lone "host:#" goes to parse_port and
    // yields the port character '#'. When there is no ":", text is "" and the branch cannot run,
    // so colon is never null here.
    if (text[0] == '#' && text[1] != '\0') {
        *colon = '\0';
        if (std::strcmp(text, "#none") == 0) {
            port->kind = QV_ADDR_HOST;
            return true;
        }
        char* end = nullptr;
        errno = 0;
        unsigned long number = std::strtoul(text + 1, &end, 10);
        // The first-digit test rejects signs and blanks that strtoul would accept. The other tests
        // require the whole text to be used, no overflow, and a value from 1 to 65535. Examples:
        // "#9100" gives 9100; "#0", "#70000" and "#9x" give the message and false.
        if (text[1] < '0' || text[1] > '9' || *end != '\0' || errno != 0 || number == 0 ||
            number > 65535) {
            NLSShow(msg::GENInvalidPort, MESSAGE_INFO, "IP", nullptr, OutsideText(text).terminal());
            return false;
        }
        port->kind = QV_ADDR_PORT_NUMBER;
        port->number = uint16_t(number);
        return true;
    }
    // parse_port finds and cuts the ":" itself and returns 0 after its message, so false means a
    // message was shown.
    port->port_char = parse_port(host_spec);
    return port->port_char != 0;
}

PrinterPort port_of(const AdapterAddress* address)
{
    PrinterPort port;
    // A null address gives the port-character kind with character 0 and number 0.
    port.kind = address ? address->kind : uint8_t(QV_ADDR_PORT_CHAR);
    port.port_char = address && address->kind == QV_ADDR_PORT_CHAR ? address->port_char : char(0);
    port.number = address && address->kind == QV_ADDR_PORT_NUMBER ? address->port : uint16_t(0);
    return port;
}

bool port_matches(const AdapterAddress* address, const PrinterPort& port)
{
    // The kinds must agree first. A port-character port compares characters, a number port
    // compares numbers, and an address of the no-port kind always matches a no-port port.
    if (address == nullptr || address->kind != port.kind)
        return false;
    if (port.kind == QV_ADDR_PORT_CHAR)
        return address->port_char == port.port_char;
    return port.kind != QV_ADDR_PORT_NUMBER || address->port == port.number;
}

std::string port_text(const PrinterPort& port)
{
    if (port.kind == QV_ADDR_PORT_NUMBER)
        return "#" + std::to_string(port.number);
    if (port.kind == QV_ADDR_HOST)
        return "#none";
    // A ":" port character is written as "?", so view_address never emits a second ":" after the
    // address's separator.
    char c = ShownChar(port.port_char).value();
    return std::string(1, c == ':' ? '?' : c);
}

char port_message_char(const PrinterPort& port)
{
    // The "%s:%c" messages have room for one character, so both the number and no-port kinds show
    // as "#".
    return port.kind == QV_ADDR_PORT_CHAR ? port.port_char : '#';
}

std::string view_address(const AdapterAddress* address)
{
    char dotted[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, get_printer_address(address), dotted, sizeof dotted);
    return std::string(dotted) + ":" + port_text(port_of(address));
}

void blanks_to_underscores(char* text)
{
    for (char* p = text; p && *p; ++p)
        if (*p == ' ')
            *p = '_';
}

char* get_size_value(const char* text)
{
    // Finds the first "size", then the first "_" anywhere after it. Example: "paper;size_A4;tray"
    // gives "A4". The copy comes from strndup; the caller frees it, and it is null if allocation
    // fails.
    const char* size = text ? std::strstr(text, "size") : nullptr;
    const char* underscore = size ? std::strchr(size, '_') : nullptr;
    if (underscore == nullptr)
        return nullptr;
    ++underscore;
    return strndup(underscore, std::strcspn(underscore, ";"));
}

char* get_text_before_semicolon(const char* text)
{
    if (text == nullptr)
        return nullptr;
    // Example: "Letter;x" gives "Letter". Without ";" the whole text is copied.
    return strndup(text, std::strcspn(text, ";"));
}

char* format_megabytes(const char* number_text)
{
    // A null or non-numeric text counts as 0, giving "0.0 MB". Example: "2048000" gives "2.0 MB".
    double value = number_text ? std::strtod(number_text, nullptr) : 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f MB", value / 1024000.0);
    return strdup(text);
}

// ---- lookups and accessors ---------------------------------------------------------

PrinterNode* printer_of(const NodePtr* row)
{
    // Rows of any kind other than PRINTER give null, as does a null row.
    return row && row->kind == PRINTER ? static_cast<PrinterNode*>(row->data) : nullptr;
}

NodePtr* find_printer_row(uint32_t number, NodeList* printers)
{
    // A negative position means the index holds no row with that number.
    int i = find_number_position(printers, number);
    return i < 0 ? nullptr : printers->items[i];
}

NodePtr* find_row_of(NodeList* printers, const PrinterNode* printer)
{
    if (printer == nullptr)
        return nullptr;
    int rows = 0;
    // The walk starts at the position found for the number. When rows reports at most one, only
    // that first row is compared with the record.
    int i = find_number_position(printers, printer->number, &rows);
    // Another record of the same number may come first (never in the
    // program's own lists, whose numbers are unique).
    for (; i >= 0 && i <= printers->last; ++i) {
        if (printer_of(printers->items[i]) == printer)
            return printers->items[i];
        if (rows <= 1)
            break;
    }
    return nullptr;
}

PrinterNode* find_printer_by_number(uint32_t number, NodeList* printers)
{
    return printer_of(find_printer_row(number, printers));
}

PanelNode* get_panel_node(const PrinterNode* printer)
{
    // The panel is the printer's child data named "PANEL"; a null printer gives null.
    return printer ? static_cast<PanelNode*>(find_named_data(printer->children, "PANEL"))
                   : nullptr;
}

const char* printer_host_bytes(const PrinterNode* printer)
{
    return printer ? host_record_name_bytes(printer->host) : "";
}

OutsideText get_printer_host(const PrinterNode* printer)
{
    return OutsideText(printer_host_bytes(printer));
}

namespace {

// The field, or "" for none.
OutsideRef textOrEmpty(OutsideRef field)
{
    // Turns a missing field into "", so callers can hand bytes() straight to comparisons and
    // requests.
    return OutsideRef(field.bytes() ? field.bytes() : "");
}

}  // namespace

OutsideRef get_printer_name(const PrinterNode* printer)
{
    return textOrEmpty(printer && printer->info ? printer->info->name : OutsideRef(nullptr));
}

OutsideRef get_read_community(const PrinterNode* printer)
{
    return textOrEmpty(printer && printer->info ? printer->info->read_community
                                                : OutsideRef(nullptr));
}

OutsideRef get_write_community(const PrinterNode* printer)
{
    return textOrEmpty(printer && printer->info ? printer->info->write_community
                                                : OutsideRef(nullptr));
}

const char* printer_label_bytes(const PrinterNode* printer)
{
    const char* name = get_printer_name(printer).bytes();
    // Example: name "" and host "lab1" give "lab1".
    return *name ? name : printer_host_bytes(printer);
}

OutsideText get_printer_label(const PrinterNode* printer)
{
    return OutsideText(printer_label_bytes(printer));
}

OutsideText get_printer_model(const PrinterNode* printer)
{
    // The message text is formatted once and kept for the life of the process. If formatting gives
    // null, "" is returned and the next call tries again.
    static char* unknown = nullptr;
    if (printer && printer->info && !printer->info->model_name.empty())
        return OutsideText(printer->info->model_name);
    if (unknown == nullptr)
        unknown = NLSFormat(msg::GENUnknownPrinterType);
    return OutsideText(unknown ? unknown : "");
}

int get_port_mode(const PrinterNode* printer)
{
    if (printer == nullptr || printer->info == nullptr)
        return 0;
    unsigned f = printer->info->features;
    unsigned m = printer->info->model_class;
    auto all = [f](unsigned bits) { return (f & bits) == bits; };
    auto any = [f](unsigned bits) { return (f & bits) != 0; };
    // Above 1000 the mode depends on features alone. It is 3 only when GET_STATUS, REG_STATUS and
    // REG_OPPANEL are all set, plus one of READ_OPPANEL or VENDOR_READ_OPPANEL, plus one of
    // VENDOR_STATUS, RESET_PRINTER or LOCK_PANEL; otherwise it is 0.
    if (m > 1000)
        return all(GET_STATUS | REG_STATUS | REG_OPPANEL) && any(READ_OPPANEL | VENDOR_READ_OPPANEL) &&
                       any(VENDOR_STATUS | RESET_PRINTER | LOCK_PANEL)
                   ? 3
                   : 0;
    // For the other classes the printer needs a known type, a status node that is not down, and a
    // panel feature. Class 3 then gives 1; otherwise VENDOR_STATUS, or both PRESS_BUTTONS and
    // EXTENDED_PRINTER_INFO, gives 2.
    const StatusNode* status = get_status_node(printer);
    if (!is_known_printer_type(uint16_t(m)) || status == nullptr || status->down)
        return 0;
    if (!any(REG_OPPANEL | VENDOR_READ_OPPANEL))
        return 0;
    if (m == 3)
        return 1;
    return any(VENDOR_STATUS) || all(PRESS_BUTTONS | EXTENDED_PRINTER_INFO) ? 2 : 0;
}

// ---- requests and the pending count ------------------------------------------------

void request_printer_add(PrinterNode* printer, RequestCallback callback)
{
    if (printer == nullptr || printer->info == nullptr)
        return;
    // The prior state is kept so that a request that fails to encode (a negative result) restores
    // it exactly. The printer's number goes to the request as its user value.
    int before = printer->request_state;
    markRequested(printer, 2);
    if (qv_add_printer(&printer->info->address, get_printer_name(printer).bytes(),
                       get_read_community(printer).bytes(), get_write_community(printer).bytes(),
                       callback, intptr_t(printer->number)) < 0)
        unmarkRequested(printer, before);
}

void request_printer_entry(PrinterNode* printer, RequestCallback callback)
{
    if (printer == nullptr || printer->info == nullptr)
        return;
    int before = printer->request_state;
    markRequested(printer, 1);
    if (qv_get_printer_entry(&printer->info->address, callback, intptr_t(printer->number)) < 0)
        unmarkRequested(printer, before);
}

void increment_pending_requests()
{
    ++pendingRequests;
}

void decrement_pending_requests()
{
    // The count never goes below 0, so an extra decrement leaves it at 0.
    if (pendingRequests > 0)
        --pendingRequests;
}

int get_pending_requests()
{
    return pendingRequests;
}

void reset_pending_requests()
{
    pendingRequests = 0;
}
