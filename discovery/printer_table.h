// Printer table: one record per printer port found by discovery or read from
// a printer database file, kept sorted by (kind, address, port) and searched
// by binary search. Its order is the order of the written database file and
// of the additions to the server.
#pragma once

#include <cstddef>
#include <cstdint>

enum PrinterState : uint8_t {
    PT_STATE_NEW = 0,
    PT_STATE_ANSWERED = 1,   // its add request got a reply (update mode)
    PT_STATE_DOWN = 2,
    PT_STATE_3 = 3,
};

struct PrinterKey {
    uint8_t kind;      // 1 address and port character, 2 address and number, 3 address
    uint32_t address;  // IPv4 address as stored in network byte order
    uint8_t port;      // '0' + port number (kind 1)
    uint16_t number;   // kind 2
};

struct PrinterRecord {
    PrinterKey key;
    const char* type_name;  // one of the type table's names
    char* address_text;
    char* model;            // model text; in update mode the printer's name
    char* host;             // host name or null
    char* read_community;
    char* write_community;
    uint8_t state;
};

struct PrinterTable {
    size_t count;
    size_t capacity;
    PrinterRecord** records;
};

extern PrinterTable printer_table;

// Negative, zero or positive as a sorts before, with or after b.
int compare_printer_keys(const PrinterKey& a, const PrinterKey& b);
// True when found; *index is the record's index or the place it belongs.
bool find_printer(const PrinterKey& key, size_t* index);
// The record with that key, made (zero-filled) and inserted when absent.
PrinterRecord* find_or_add_printer(const PrinterKey& key);
// 1 after the record is filled (again, when the key was there), 0 when the
// address text is not a dotted address.
int add_printer(const char* address_text, int port, const char* read_community,
                const char* write_community, int type_index, const char* host,
                const char* model);
void reserve_printer_table(size_t n);
void clear_printer_table();

// The NPA client's hooks: state 2 and 3 refreshes (no effect in this program).
void printer_table_npa_hook(uint32_t address, uint8_t ina_port);

