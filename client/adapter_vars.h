// Adapter variables: a print server's variables read and written through a
// table compiled into the library (group, index, type, length), carried as
// Adapter sub-command 2 requests. Meant for a program that reads or sets a
// print server's variables by keyword (the test driver qvdriver does); the
// suite's own programs go through the tag database instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/qvapi.h"

enum AdapterVarType : uint8_t {
    AV_RAW = 1,        // length raw bytes
    AV_NUMBER = 2,     // one-byte number
    AV_TEXT = 3,       // text in a field of length bytes
    AV_ENABLE = 4,     // 1 enable, 0 disable
    AV_IP = 5,         // 4 address bytes
    AV_ENUM = 6,       // enumerated byte
    AV_WORD = 7,       // 16-bit number
};

// Format bytes of an item.
enum AdapterVarFormat : uint8_t {
    AV_FORMAT_RAW = 0,
    AV_FORMAT_TEXT = 2,
    AV_FORMAT_RAW_NUMBER = 3,       // 3 and 4: keep a type-2 value raw
    AV_FORMAT_RAW_NUMBER_2 = 4,
    AV_FORMAT_RAW_WORD = 5,         // 5 and 6: keep a type-7 value raw
    AV_FORMAT_RAW_WORD_2 = 6,
    AV_FORMAT_DOTTED = 7,           // a type-1 value as dotted decimal
};

struct AdapterEnum {
    int value;        // -1 ends the list
    const char* text;
};

struct AdapterVarDef {
    uint8_t group;
    uint8_t index;
    const char* name;
    const char* keyword;
    uint8_t access;
    uint8_t type;
    uint8_t length;
    const AdapterEnum* enums;   // type 6, else null
};

constexpr int ADAPTER_VAR_COUNT = 52;
extern const AdapterVarDef AdapterVarTable[ADAPTER_VAR_COUNT];

constexpr int ADAPTER_VALUE_SIZE = 258;
constexpr int ADAPTER_BODY_SIZE = 512;

struct AdapterVarItem {
    int row;                      // row of AdapterVarTable
    const char* name;             // display name, set by the reply decoder
    uint8_t format;
    uint16_t value_length;        // bytes of a raw value
    unsigned char value[ADAPTER_VALUE_SIZE];
    AdapterVarItem* next;
};

struct AdapterVarList {
    AdapterVarItem* first;
    AdapterVarItem* last;
};

// Blocking read and write; 1 when the server answered, 0 otherwise (also
// when the list does not fit one request body).
int qv_get_adapter_vars(const AdapterAddress* address, AdapterVarList* list);
int qv_set_adapter_vars(const AdapterAddress* address, AdapterVarList* list);
void adapter_vars_get_reply(void* reply, intptr_t user);
void adapter_vars_set_reply(void* reply, intptr_t user);

// Appends an item with a value parsed from text by the variable's type.
// 1; -1 for a keyword the table lacks; -2 (after the message on standard
// output) for a value the type does not accept.
int add_adapter_var_value(AdapterVarList* list, const char* keyword, const char* text);
int add_adapter_var_by_key(AdapterVarList* list, const char* keyword, int format);
int add_adapter_var_by_number(AdapterVarList* list, int group, int index, int format);
AdapterVarItem* find_adapter_var_item(AdapterVarList* list, int group, int index);
void free_adapter_var_list(AdapterVarList** list);
int find_adapter_var(int group, int index);
int find_adapter_var_by_key(const char* keyword);
const char* adapter_enum_text(int value, const AdapterEnum* enums);
AdapterAddress* new_adapter_address(int kind);
void print_hex_dump(const unsigned char* bytes, size_t length, int with_text);
// Parses dotted IPv4 text into 4 bytes; 0, or -1 after "Invalid IP
// address.\n" on standard output.
int parse_adapter_ip(const char* text, uint8_t ip[4]);
// Builds the read or write body of a list into body (ADAPTER_BODY_SIZE
// bytes); its length, or -1 when it does not fit.
int build_adapter_read_body(const AdapterVarList* list, unsigned char* body);
int build_adapter_write_body(const AdapterVarList* list, unsigned char* body);
// Decodes adapter data reply records into the list's items; 0, or -1 when
// a record runs past the data.
int decode_adapter_vars(AdapterVarList* list, const unsigned char* data, size_t length);
