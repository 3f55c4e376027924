// Adapter variables of a print server: the compiled-in variable table, the
// read and write requests (Adapter sub-command 2), the value parsers for
// command-line texts and the decoder of the reply records.
//
// Request body after the AdapterAddress:
//   read:  0, then per item: group, index
//   write: 1, then per item: group, index, length (from the table), value:
//          type 1 length raw bytes; 2, 4, 6 one byte; 3 a field of length
//          bytes holding the text (cut to length - 1) and a zero byte;
//          7 two bytes; 5 four address bytes
// Reply data (Adapter sub-command 3): one byte skipped, then records of
//   group, index, length L and L value bytes, to the end of the data.
#include "client/adapter_vars.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/codec.h"
#include "client/qv_internal.h"
#include "runtime/visible.h"

namespace {

// Lookups stop at the first entry whose text is null, or after MAX_ENUMS entries, so each list
// ends with the {-1, nullptr} entry.
const AdapterEnum adapter_types[] = {{1, "TokenRing"}, {2, "Ethernet"}, {-1, nullptr}};
const AdapterEnum card_status[] = {{0, "Init"}, {1, "OK"}, {-1, nullptr}};
const AdapterEnum port_info[] = {{0, "Port does not exist"}, {64, "NPAP Active"},
                                 {128, "Port exists"}, {192, "Port exists, NPAP active"},
                                 {-1, nullptr}};
const AdapterEnum modes[] = {{0, "None"}, {64, "Enhanced"}, {128, "Standard"},
                             {192, "Standard and Enahanced"}, {-1, nullptr}};
const AdapterEnum lpd_timeouts[] = {{10, "10 Seconds"}, {30, "30 Seconds"}, {-1, nullptr}};
const AdapterEnum npap_status[] = {
    {0, "None"}, {8, "NPA auto"}, {16, "NPA on"}, {32, "NPA off"}, {64, "NPA active"},
    {128, "NPA supported"}, {72, "NPA active, NPA auto"}, {80, "NPA active, NPA on"},
    {96, "NPA active, NPA off"}, {136, "NPA supported, NPA auto"},
    {144, "NPA supported, NPA on"}, {160, "NPA supported, NPA off"},
    {200, "NPA supported, NPA active, NPA auto"}, {208, "NPA supported, NPA active, NPA on"},
    {224, "NPA supported, NPA active, NPA off"}, {-1, nullptr}};
// Several codes share one text, so this list serves display only: a text cannot be turned back
// into a single code. Order does not matter, since every lookup scans the list from its start.
const AdapterEnum port_status[] = {
    {0, "OK"}, {112, "Busy"}, {16, "Paper Jam"}, {39, "Paper Jam"}, {40, "Paper Jam"},
    {41, "Paper Jam"}, {42, "Paper Jam"}, {43, "Load Paper"}, {17, "Change Paper"},
    {18, "Output Full"}, {44, "Toner Low"}, {45, "Cover Open"}, {46, "Cover Open"},
    {47, "Off line"}, {1, "Service Printer"}, {2, "Service Printer"}, {3, "Service Printer"},
    {4, "Service Printer"}, {5, "Service Printer"}, {6, "Service Printer"},
    {7, "Service Printer"}, {8, "Service Printer"}, {9, "Service Printer"},
    {10, "Service Printer"}, {11, "Service Printer"}, {12, "Service Printer"},
    {13, "Service Printer"}, {14, "Service Printer"}, {24, "Service Printer"},
    {32, "Service Printer"}, {15, "Job Error"}, {19, "Job Error"}, {20, "Job Error"},
    {22, "Job Error"}, {23, "Job Error"}, {26, "Job Error"}, {27, "Job Error"},
    {28, "Job Error"}, {29, "Job Error"}, {31, "Job Error"}, {37, "Job Error"},
    {30, "Printer Error"}, {21, "Printer Error"}, {38, "Printer Error"}, {64, "Printer Error"},
    {65, "Printer Error"}, {25, "Printer Error"}, {33, "Disk Failure"}, {34, "Disk Failure"},
    {35, "Disk Failure"}, {36, "Disk Failure"}, {127, "Port Timeout"}, {-1, nullptr}};

// Upper bound on the entries any enum scan visits; port_status, the longest list here, has 52
// entries before its terminator.
constexpr int MAX_ENUMS = 70;
// Non-zero user datum sent with each request. adapter_reply_ok treats datum 0 as the undecoded
// form or a time-out, so this value marks replies that carry a ReturnInfo.
constexpr intptr_t DECODED_MARK = 0x5156;

// Outcome shared by blocking_send and the reply callbacks: 0 while nothing has been recorded, 1
// for success, -1 for failure. Being one file-level value, it serves one outstanding request at a
// time.
int reply_state = 0;
// The list the read callback decodes into. It is set only during qv_get_adapter_vars, so a read
// reply that arrives while it is null is counted as success without decoding anything.
AdapterVarList* reply_list = nullptr;

// Allocates a zeroed item for a valid table row and links it at the tail, so items keep the order
// they were added in and request bodies name variables in that order. The list must be non-null; a
// failed allocation returns null and leaves the list unchanged.
AdapterVarItem* append_item(AdapterVarList* list, int row, int format)
{
    AdapterVarItem* item = (AdapterVarItem*)std::calloc(1, sizeof(AdapterVarItem));
    if (item == nullptr)
        return nullptr;
    item->row = row;
    item->name = AdapterVarTable[row].name;
    item->format = (uint8_t)format;
    // An empty list has last null; the new item then also becomes first.
    if (list->last)
        list->last->next = item;
    else
        list->first = item;
    list->last = item;
    return item;
}

// Appends printf output to a value text of ADAPTER_VALUE_SIZE bytes.
void append_text(AdapterVarItem* item, const char* format, int value)
{
    // Appending stops once the buffer is full, and snprintf cuts the last piece. Example: 255 raw
    // bytes shown as hex reach 256 characters after 128 bytes; the 129th byte adds only one digit
    // (257 characters and the zero), and later calls write nothing.
    size_t used = std::strlen((const char*)item->value);
    if (used + 1 < sizeof item->value)
        std::snprintf((char*)item->value + used, sizeof item->value - used, format, value);
}

bool adapter_reply_ok(void* reply, intptr_t user)
{
    // The undecoded form (a reply labelled Adapter sub-command 2, or a
    // time-out) passes user datum 0: both are failures.
    if (user == 0 || reply == nullptr)
        return false;
    // Any decoded reply other than QV_ERROR counts as success here; the callers decide what to do
    // with its contents.
    return ((const ReturnInfo*)reply)->type != QV_ERROR;
}

int blocking_send(const AdapterAddress* address, const unsigned char* body, int length,
                  RequestCallback cb)
{
    // A body builder's -1 (the list does not fit) arrives here, so nothing is sent and the call
    // reports 0.
    if (length < 0)
        return 0;
    // Reset before sending so that an outcome left by an earlier request is not read as this
    // one's.
    reply_state = 0;
    if (qv_send_adapter_data(address, body, (uint16_t)length, cb, DECODED_MARK) < 0)
        return 0;
    // Only a callback's 1 counts as success; a value still 0, or -1, after the wait yields 0.
    qv_wait_state(&reply_state, QV_ADAPTER_CMD, QV_ADAPTER_DATA);
    return reply_state == 1 ? 1 : 0;
}

}  // namespace

#define ROW(g, i, name, key, access, type, length, enums) \
    {g, i, name, key, access, type, length, enums}

// Replies are matched to rows by (group, index) and command-line input by keyword; both searches
// return the first matching row. The length column is the wire field size for RAW and TEXT; the
// write body takes other field sizes from the type but still sends this length byte.
const AdapterVarDef AdapterVarTable[ADAPTER_VAR_COUNT] = {
    ROW(6, 0, "UAA", "UAA", 1, AV_RAW, 6, nullptr),
    ROW(6, 1, "LAA", "LAA", 2, AV_RAW, 6, nullptr),
    ROW(6, 2, "Adapter Type", "adapter_type", 1, AV_ENUM, 1, adapter_types),
    ROW(6, 3, "Network speed", "net_speed", 2, AV_NUMBER, 1, nullptr),
    ROW(6, 4, "Job Timeout", "job_timeout", 2, AV_NUMBER, 1, nullptr),
    ROW(6, 5, "Part Number", "part_number", 1, AV_TEXT, 7, nullptr),
    ROW(6, 6, "EC Number", "ec_number", 1, AV_TEXT, 7, nullptr),
    ROW(6, 7, "Revision Level", "rev_level", 1, AV_RAW, 3, nullptr),
    ROW(6, 8, "Connection Message", "connect_msg", 2, AV_NUMBER, 1, nullptr),
    ROW(6, 9, "Card Status", "card_status", 1, AV_ENUM, 1, card_status),
    ROW(6, 10, "Contact Name", "contact_name", 2, AV_TEXT, 64, nullptr),
    ROW(6, 11, "Contact Location", "contact_location", 2, AV_TEXT, 64, nullptr),
    ROW(6, 12, "Ports", "ports", 1, AV_RAW, 16, nullptr),
    ROW(6, 13, "Password", "password", 2, AV_RAW, 8, nullptr),
    ROW(6, 14, "Reset Adapter", "reset", 2, AV_NUMBER, 1, nullptr),
    ROW(129, 0, "Port Info", "par1_info", 1, AV_ENUM, 1, port_info),
    ROW(129, 1, "Printer", "par1_type", 1, AV_TEXT, 37, nullptr),
    ROW(129, 2, "Status", "par1_status", 1, AV_ENUM, 1, port_status),
    ROW(129, 3, "Max timeout", "par1_max_timeout", 1, AV_WORD, 2, nullptr),
    ROW(129, 4, "Timeout", "par1_timeout", 2, AV_WORD, 2, nullptr),
    ROW(129, 5, "Supported modes", "par1_supported_modes", 1, AV_ENUM, 1, modes),
    ROW(129, 6, "Mode", "par1_mode", 2, AV_ENUM, 1, modes),
    ROW(129, 7, "Job info", "par1_job_info", 2, AV_RAW, 255, nullptr),
    ROW(130, 0, "Port Info", "par2_info", 1, AV_ENUM, 1, port_info),
    ROW(130, 1, "Printer", "par2_type", 1, AV_TEXT, 37, nullptr),
    ROW(130, 2, "Status", "par2_status", 1, AV_ENUM, 1, port_status),
    ROW(130, 3, "Max timeout", "par2_max_timeout", 1, AV_WORD, 2, nullptr),
    ROW(130, 4, "Timeout", "par2_timeout", 2, AV_WORD, 2, nullptr),
    ROW(130, 5, "Supported modes", "par2_supported_modes", 1, AV_ENUM, 1, modes),
    ROW(130, 6, "Mode", "par2_mode", 2, AV_ENUM, 1, modes),
    ROW(130, 7, "Job info", "par2_job_info", 2, AV_RAW, 255, nullptr),
    ROW(7, 0, "VntLink", "vntlink", 2, AV_ENABLE, 1, nullptr),
    ROW(7, 1, "VntLink level", "vnt_level", 1, AV_NUMBER, 1, nullptr),
    ROW(7, 2, "VntLink nickname", "nickname", 2, AV_TEXT, 25, nullptr),
    ROW(8, 0, "IPX", "IPX", 2, AV_ENABLE, 1, nullptr),
    ROW(9, 0, "AppleTalk", "appletalk", 2, AV_ENABLE, 1, nullptr),
    ROW(10, 0, "TCPIP", "TCPIP", 2, AV_ENABLE, 1, nullptr),
    ROW(10, 2, "Address", "address ", 2, AV_IP, 4, nullptr),
    ROW(10, 3, "Netmask", "netmask", 2, AV_IP, 4, nullptr),
    ROW(10, 4, "Gateway", "gateway", 2, AV_IP, 4, nullptr),
    ROW(10, 5, "BOOTP enable", "bootp", 2, AV_ENABLE, 1, nullptr),
    ROW(10, 6, "BOOTP server", "bootp_server", 1, AV_IP, 4, nullptr),
    ROW(10, 8, "LPD timeout", "lpd_timeout", 2, AV_ENUM, 1, lpd_timeouts),
    ROW(10, 9, "FTP enable", "ftp", 2, AV_ENABLE, 1, nullptr),
    ROW(10, 10, "SNMP enable", "snmp", 2, AV_ENABLE, 1, nullptr),
    ROW(144, 0, "Ser1 port info", "ser1_info", 1, AV_NUMBER, 1, nullptr),
    ROW(11, 0, "NPAP status for Port 0", "port0_npap", 2, AV_ENUM, 1, npap_status),
    ROW(11, 1, "NPAP status for Port 1", "port1_npap", 2, AV_ENUM, 1, npap_status),
    ROW(11, 2, "NPAP status for Port 2", "port2_npap", 2, AV_ENUM, 1, npap_status),
    ROW(11, 3, "NPAP status for Port 3", "port3_npap", 2, AV_ENUM, 1, npap_status),
    ROW(11, 4, "NPAP status for Port 4", "port4_npap", 2, AV_ENUM, 1, npap_status),
    ROW(11, 5, "NPAP status for Port 5", "port5_npap", 2, AV_ENUM, 1, npap_status),
};

// Linear search; -1 when no row matches, e.g. (10, 1), since group 10 has no row with index 1.
int find_adapter_var(int group, int index)
{
    for (int i = 0; i < ADAPTER_VAR_COUNT; ++i)
        if (AdapterVarTable[i].group == group && AdapterVarTable[i].index == index)
            return i;
    return -1;
}

// Exact, case-sensitive comparison with the keyword column; a null or unlisted keyword gives -1.
int find_adapter_var_by_key(const char* keyword)
{
    if (keyword == nullptr)
        return -1;
    for (int i = 0; i < ADAPTER_VAR_COUNT; ++i)
        if (std::strcmp(AdapterVarTable[i].keyword, keyword) == 0)
            return i;
    return -1;
}

// For an unknown value the result points into one static buffer that the next unknown lookup
// overwrites, so callers copy it (the decoder does, via snprintf). Example: 0x99 with card_status
// gives "UNKNOWN enum 99". A null list always gives the unknown text.
const char* adapter_enum_text(int value, const AdapterEnum* enums)
{
    static char unknown[32];
    for (int i = 0; enums && i < MAX_ENUMS && enums[i].text; ++i)
        if (enums[i].value == value)
            return enums[i].text;
    std::snprintf(unknown, sizeof unknown, "UNKNOWN enum %02X", value);
    return unknown;
}

// Allocated with calloc, so the IP and port stay zero until the caller fills them; null when
// allocation fails.
AdapterAddress* new_adapter_address(int kind)
{
    AdapterAddress* a = (AdapterAddress*)std::calloc(1, sizeof(AdapterAddress));
    if (a)
        a->kind = (uint8_t)kind;
    return a;
}

void print_hex_dump(const unsigned char* bytes, size_t length, int with_text)
{
    // 16 bytes per line as hex; with with_text, a tab and the bytes as characters follow.
    for (size_t row = 0; row < length; row += 16) {
        size_t n = length - row < 16 ? length - row : 16;
        for (size_t i = 0; i < n; ++i)
            std::printf("%02x ", bytes[row + i]);
        if (with_text) {
            // A short last row is padded with three spaces per missing byte so its text column
            // lines up: 20 bytes give a row of 16 and a row of 4 padded by 36 spaces.
            for (size_t i = n; i < 16; ++i)
                std::printf("   ");
            std::printf("\t");
            for (size_t i = 0; i < n; ++i) {
                unsigned char c = bytes[row + i];
                // DEL too is a control character: a dot, as the others.
                std::putchar(c >= 32 && c < 127 ? c : '.');
            }
        }
        std::printf("\n");
    }
}

int parse_adapter_ip(const char* text, uint8_t ip[4])
{
    unsigned parts[4];
    int n = 0;
    const char* p = text ? text : "";
    while (n < 4) {
        char* end;
        unsigned long v = std::strtoul(p, &end, 10);
        if (end == p || v > 255)
            break;
        parts[n++] = (unsigned)v;
        p = end;
        if (*p != '.')
            break;
        ++p;
    }
    if (n < 4) {
        std::printf("Invalid IP address.\n");
        return -1;
    }
    // ip is written only on success, so a failed parse leaves the caller's bytes as they were.
    for (int i = 0; i < 4; ++i)
        ip[i] = (uint8_t)parts[i];
    return 0;
}

int add_adapter_var_value(AdapterVarList* list, const char* keyword, const char* text)
{
    int row = find_adapter_var_by_key(keyword);
    if (row < 0)
        return -1;
    const AdapterVarDef& def = AdapterVarTable[row];
    // Zero-filled, so every byte past the parsed value is zero when the whole buffer is copied
    // into the item.
    unsigned char value[ADAPTER_VALUE_SIZE] = {};
    uint16_t value_length = 0;
    const char* t = text ? text : "";
    switch (def.type) {
    case AV_RAW: {
        size_t len = std::strlen(t);
        // Exactly two hex digits per field byte: LAA, whose length is 6, needs 12 digits, e.g.
        // "400000000001".
        if (len != 2u * def.length) {
            std::printf("Invalid hex number.\n");
            return -2;
        }
        for (size_t i = 0; i < len; ++i)
            if (HexDigitValue(t[i]) < 0) {
                std::printf("Invalid hex digit %c in %s\n", t[i], t);
                return -2;
            }
        for (size_t i = 0; i < def.length; ++i)
            value[i] = (unsigned char)(HexDigitValue(t[2 * i]) * 16 + HexDigitValue(t[2 * i + 1]));
        value_length = def.length;
        break;
    }
    case AV_NUMBER:
        // atoi does no range check and the cast keeps the low byte, so "300" stores 44 and text
        // that is not a number stores 0.
        value[0] = (unsigned char)std::atoi(t);
        value_length = 1;
        break;
    case AV_WORD:
        // Keeps the low 16 bits, big-endian: "70000" becomes 4464, stored as 0x11 0x70.
        put_u16(value, (unsigned)std::atoi(t) & 0xFFFF);
        value_length = 2;
        break;
    case AV_TEXT:
        // Copies at most ADAPTER_VALUE_SIZE - 1 characters; the cut to the variable's field length
        // happens later, in build_adapter_write_body.
        std::snprintf((char*)value, sizeof value, "%s", t);
        value_length = (uint16_t)std::strlen((char*)value);
        break;
    case AV_ENABLE:
        if (std::strcmp(t, "enable") == 0) {
            value[0] = 1;
        } else if (std::strcmp(t, "disable") == 0) {
            value[0] = 0;
        } else {
            std::printf("Tag %s is of type ENABLE.\n", keyword);
            std::printf("Use enable or disable, to enable or disable the variable.\n");
            return -2;
        }
        value_length = 1;
        break;
    case AV_ENUM: {
        // Accepts exactly two hex digits that name a value in the row's enum list: for par1_mode,
        // "40" gives 64 (Enhanced), while "4" and "040" are rejected. v is -1 for badly formed
        // text, which the loop below then treats as unknown.
        int v = std::strlen(t) == 2 && HexDigitValue(t[0]) >= 0 && HexDigitValue(t[1]) >= 0
                    ? HexDigitValue(t[0]) * 16 + HexDigitValue(t[1]) : -1;
        bool known = false;
        for (int i = 0; v >= 0 && def.enums && i < MAX_ENUMS && def.enums[i].text; ++i)
            known |= def.enums[i].value == v;
        if (!known) {
            // Badly formed text is reported as 00, since v is -1.
            std::printf("Unknown enum value %02X for tag %s\n", v < 0 ? 0 : v, keyword);
            return -2;
        }
        value[0] = (unsigned char)v;
        value_length = 1;
        break;
    }
    case AV_IP:
        if (parse_adapter_ip(t, value) != 0)
            return -2;
        value_length = 4;
        break;
    // A row type outside the known ones still yields an item, with value length 0.
    default:
        break;
    }
    // Parsed values are stored raw; the format only matters if a later reply is decoded into this
    // item.
    AdapterVarItem* item = append_item(list, row, AV_FORMAT_RAW);
    if (item == nullptr)
        return -2;
    std::memcpy(item->value, value, sizeof value);
    item->value_length = value_length;
    return 1;
}

// Appends an item for reading, with the format decode_adapter_vars uses to choose raw bytes or
// text; -1 for an unknown keyword or a failed allocation.
int add_adapter_var_by_key(AdapterVarList* list, const char* keyword, int format)
{
    int row = find_adapter_var_by_key(keyword);
    if (row < 0)
        return -1;
    return append_item(list, row, format) ? 1 : -1;
}

// As add_adapter_var_by_key, but the row is found by group and index.
int add_adapter_var_by_number(AdapterVarList* list, int group, int index, int format)
{
    int row = find_adapter_var(group, index);
    if (row < 0)
        return -1;
    return append_item(list, row, format) ? 1 : -1;
}

// Returns the first matching item, so when a variable was added twice only the first one receives
// reply values. A null list gives null.
AdapterVarItem* find_adapter_var_item(AdapterVarList* list, int group, int index)
{
    for (AdapterVarItem* item = list ? list->first : nullptr; item; item = item->next)
        if (AdapterVarTable[item->row].group == group && AdapterVarTable[item->row].index == index)
            return item;
    return nullptr;
}

// Frees every item and then the list itself, so the list must come from malloc or calloc. The
// caller's pointer is nulled, so a second call does nothing.
void free_adapter_var_list(AdapterVarList** list)
{
    if (list == nullptr || *list == nullptr)
        return;
    AdapterVarItem* item = (*list)->first;
    while (item) {
        AdapterVarItem* next = item->next;
        std::free(item);
        item = next;
    }
    std::free(*list);
    *list = nullptr;
}

// The leading 0 selects read. Each item takes two bytes, so with ADAPTER_BODY_SIZE 512 at most 255
// items fit (1 + 2 × 255 = 511), and a 256th makes the function return -1.
int build_adapter_read_body(const AdapterVarList* list, unsigned char* body)
{
    int n = 0;
    body[n++] = 0;
    for (const AdapterVarItem* item = list->first; item; item = item->next) {
        if (n + 2 > ADAPTER_BODY_SIZE)
            return -1;
        body[n++] = AdapterVarTable[item->row].group;
        body[n++] = AdapterVarTable[item->row].index;
    }
    return n;
}

// The leading 1 selects write; each item follows as group, index, table length and its field.
int build_adapter_write_body(const AdapterVarList* list, unsigned char* body)
{
    int n = 0;
    body[n++] = 1;
    for (const AdapterVarItem* item = list->first; item; item = item->next) {
        const AdapterVarDef& def = AdapterVarTable[item->row];
        int size;
        switch (def.type) {
        // Field size on the wire. Only RAW and TEXT use the table length: contact_name sends 64
        // bytes, job_timeout one.
        case AV_RAW: case AV_TEXT: size = def.length; break;
        case AV_NUMBER: case AV_ENABLE: case AV_ENUM: size = 1; break;
        case AV_WORD: size = 2; break;
        case AV_IP: size = 4; break;
        default: size = 0; break;
        }
        // The three header bytes and the field must all fit; otherwise the whole body is refused
        // with -1.
        if (n + 3 + size > ADAPTER_BODY_SIZE)
            return -1;
        body[n++] = def.group;
        body[n++] = def.index;
        body[n++] = def.length;
        unsigned char* p = body + n;
        // Zero-filling pads short text and guarantees its terminating zero: a text field of length
        // 64 carries at most 63 characters.
        std::memset(p, 0, (size_t)size);
        if (def.type == AV_TEXT) {
            size_t len = strnlen((const char*)item->value, sizeof item->value);
            if (len > (size_t)def.length - 1)
                len = (size_t)def.length - 1;
            std::memcpy(p, item->value, len);
        } else {
            // Other values are copied at full field size; items added without a value carry the
            // zeros that calloc gave them.
            std::memcpy(p, item->value, (size_t)size);
        }
        n += size;
    }
    return n;
}

int decode_adapter_vars(AdapterVarList* list, const unsigned char* data, size_t length)
{
    // The const_cast only satisfies the reader's type: only u8 and bytes are called below, and
    // neither writes to the data.
    WireReader r(const_cast<unsigned char*>(data), length);
    uint8_t skip;
    // The first byte is skipped; empty data holds no records and succeeds.
    if (length > 0 && !r.u8(&skip))
        return -1;
    // A record that runs past the data returns -1, and items decoded from earlier records keep
    // their new values.
    while (r.left() > 0) {
        uint8_t group, index, len;
        const unsigned char* v;
        if (!r.u8(&group) || !r.u8(&index) || !r.u8(&len) || !r.bytes(len, &v))
            return -1;
        AdapterVarItem* item = find_adapter_var_item(list, group, index);
        // Records for variables that are not in the list are reported and passed over; the reader
        // is already past their bytes.
        if (item == nullptr) {
            std::printf("Unknown var (%d,%d)\n", group, index);
            continue;
        }
        const AdapterVarDef& def = AdapterVarTable[item->row];
        item->name = def.name;
        // Cleared for each record, so a value shorter than the previous one leaves no old bytes
        // behind.
        std::memset(item->value, 0, sizeof item->value);
        bool text = true;
        switch (def.type) {
        case AV_RAW:
            if (item->format == AV_FORMAT_TEXT) {
                for (unsigned i = 0; i < len; ++i)
                    append_text(item, "%02X", v[i]);
            } else if (item->format == AV_FORMAT_DOTTED) {
                for (unsigned i = 0; i < len; ++i)
                    append_text(item, i == 0 ? "%d" : ".%d", v[i]);
            } else {
                // A raw copy of at most 255 bytes always fits the 258-byte buffer.
                std::memcpy(item->value, v, len);
                item->value_length = len;
                text = false;
            }
            break;
        case AV_NUMBER:
            // An empty value (L of 0) decodes as 0 in both branches.
            if (item->format == AV_FORMAT_RAW_NUMBER || item->format == AV_FORMAT_RAW_NUMBER_2) {
                item->value[0] = len ? v[0] : 0;
                item->value_length = 1;
                text = false;
            } else {
                append_text(item, "%d", len ? v[0] : 0);
            }
            break;
        case AV_TEXT: {
            // Stops at the first zero within the L bytes, so the field's zero padding is dropped.
            size_t n = strnlen((const char*)v, len);
            std::memcpy(item->value, v, n < sizeof item->value ? n : sizeof item->value - 1);
            break;
        }
        case AV_ENABLE:
            std::strcpy((char*)item->value, len && v[0] ? "enable" : "disable");
            break;
        case AV_IP:
            // Fewer than four bytes leave the value empty.
            if (len >= 4)
                std::snprintf((char*)item->value, sizeof item->value, "%d.%d.%d.%d", v[0], v[1],
                              v[2], v[3]);
            break;
        case AV_ENUM:
            std::snprintf((char*)item->value, sizeof item->value, "%s",
                          adapter_enum_text(len ? v[0] : 0, def.enums));
            break;
        case AV_WORD: {
            // Big-endian: the bytes 0x01 0x2C give 300; a value shorter than two bytes gives 0.
            unsigned w = len >= 2 ? (unsigned)(v[0] << 8 | v[1]) : 0;
            if (item->format == AV_FORMAT_RAW_WORD || item->format == AV_FORMAT_RAW_WORD_2) {
                put_u16(item->value, w);
                item->value_length = 2;
                text = false;
            } else {
                append_text(item, "%d", (int)w);
            }
            break;
        }
        default:
            break;
        }
        // Any text result switches the item to AV_FORMAT_TEXT, so a later read into the same list
        // decodes that variable as text even if a raw format was asked for at first.
        if (text) {
            item->format = AV_FORMAT_TEXT;
            item->value_length = (uint16_t)strnlen((const char*)item->value, sizeof item->value);
        }
    }
    return 0;
}

void adapter_vars_get_reply(void* reply, intptr_t user)
{
    if (!adapter_reply_ok(reply, user)) {
        reply_state = -1;
        return;
    }
    // Only QV_RAW_DATA replies are decoded; other non-error replies count as success with the list
    // untouched.
    const ReturnInfo* info = (const ReturnInfo*)reply;
    if (info->type == QV_RAW_DATA && reply_list &&
        decode_adapter_vars(reply_list, info->raw.data, info->raw.length) != 0) {
        reply_state = -1;
        return;
    }
    reply_state = 1;
}

void adapter_vars_set_reply(void* reply, intptr_t user)
{
    // A write reply carries nothing to decode; only whether it succeeded matters.
    reply_state = adapter_reply_ok(reply, user) ? 1 : -1;
}

int qv_get_adapter_vars(const AdapterAddress* address, AdapterVarList* list)
{
    unsigned char body[ADAPTER_BODY_SIZE];
    // Published for adapter_vars_get_reply before sending and withdrawn afterwards, so the
    // callback decodes into this list only during this call.
    reply_list = list;
    // build_adapter_read_body runs before blocking_send; its -1 for a list that does not fit makes
    // blocking_send return 0 without sending.
    int result = blocking_send(address, body, build_adapter_read_body(list, body),
                               adapter_vars_get_reply);
    reply_list = nullptr;
    return result;
}

int qv_set_adapter_vars(const AdapterAddress* address, AdapterVarList* list)
{
    unsigned char body[ADAPTER_BODY_SIZE];
    return blocking_send(address, body, build_adapter_write_body(list, body),
                         adapter_vars_set_reply);
}
