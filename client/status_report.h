// Status reports of the Corvane server: the decoded data of a Printer
// status/Current status reply (command 3, sub-command 4), handed to request
// callbacks inside a ReturnInfo of type QV_STATUS_CODE. The wire layout and
// its decoder live in client/status_decode.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/outside_field.h"

// Report kinds (first byte of the Current status data).
enum StatusReportKind : uint8_t {
    STATUS_KIND_DOWN = 0,           // printer down: no body
    STATUS_KIND_CODE = 1,           // 16-bit status code
    STATUS_KIND_NPA_EXTENDED = 2,   // list of StatusBlock
    STATUS_KIND_NPA_INFO = 3,       // list of StatusBlock
    STATUS_KIND_ESCAPE = 4,         // list of EscapeAlert (Printer MIB alert table)
    STATUS_KIND_SNMP_CODE = 5,      // 16-bit SNMP status code
    STATUS_KIND_SNMP_BITS = 6,      // 16-bit SNMP status word
    STATUS_KIND_CODE_255 = 255,     // 16-bit status code, as kind 1
};

// Event word values; consumers compare the whole word with them.
constexpr uint16_t PRINTER_CHANGED = 0x0800;
constexpr uint16_t PRINTER_DOWN = 0x1000;

// A status code of this value stands for no code at all.
constexpr uint16_t STATUS_NO_CODE = 65535;

// Value kinds of a StatusBlock.
enum StatusValueKind : uint8_t {
    STATUS_VALUE_NONE = 0,
    STATUS_VALUE_BYTE = 1,
    STATUS_VALUE_WORD = 2,
    STATUS_VALUE_LONG = 3,
    STATUS_VALUE_TEXT = 4,
};

// One block of an NPA extended (kind 2) or informational (kind 3) report.
struct StatusBlock {
    uint8_t area;
    uint8_t location;
    uint8_t id;           // number of the unit: tray, bin, port, head
    uint8_t alert_code;
    uint8_t value_kind;   // StatusValueKind; other values carry no value
    uint32_t value;       // value kinds 1, 2, 3; 0 otherwise
    OutsideChars text;    // owned copy of a value-kind-4 text, else null
    StatusBlock* next;
};

// One alert of an escape-status report (kind 4); fields the report has no
// field group for stay 0.
struct EscapeAlert {
    uint32_t severity_level;   // 1 other, 3 critical, 4 warning
    uint32_t training_level;
    uint32_t group;
    uint32_t group_index;
    uint32_t location;
    uint32_t alert_code;
    uint32_t description_translation;
    OutsideChars description;  // owned copy of field 8, or null
    EscapeAlert* next;
};

// The decoded Current status reply. Which member of the body is set depends
// on the kind: code for kinds 1, 5, 6 and 255; blocks for kinds 2 and 3 (in
// the reverse of their order in the reply); alerts for kind 4 (in reply
// order); nothing for kind 0 and kinds 7 to 254.
struct StatusReport {
    uint8_t kind;
    uint16_t event;
    union {
        uint16_t code;
        StatusBlock* blocks;
        EscapeAlert* alerts;
    };
};

// Decodes Current status data of the given length into report. Returns 0 on
// success; -2 when a kind-2 or kind-3 report has no blocks; -1 when the data
// is shorter than its counts and lengths say or memory runs out. On failure
// the report holds only its kind and event word. A successful report is
// released with free_status_report.
int decode_status_report(const unsigned char* data, size_t length, StatusReport* report);

// Frees the block or alert list of a report (texts included) and clears it.
void free_status_report(StatusReport* report);
