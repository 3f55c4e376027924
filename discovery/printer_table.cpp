// Printer table: sorted array of printer records with binary search.
#include "discovery/printer_table.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "discovery/alloc.h"
#include "discovery/search_list.h"
#include "discovery/trace.h"
#include "discovery/type_table.h"

// Empty at start: count 0, capacity 0, no array; grow_table and reserve_printer_table make room.
PrinterTable printer_table = {0, 0, nullptr};

namespace {

// The stored address read as a number whose least significant byte is the
// first octet: the last octet weighs most.
uint32_t key_weight(uint32_t stored)
{
    const auto* b = reinterpret_cast<const unsigned char*>(&stored);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

int cmp(uint32_t a, uint32_t b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

void grow_table()
{
    // The array grows by 100 pointers, and only when it is full.
    if (printer_table.count < printer_table.capacity)
        return;
    printer_table.capacity += 100;
    printer_table.records = static_cast<PrinterRecord**>(
        qv_realloc(printer_table.records, printer_table.capacity * sizeof(PrinterRecord*)));
}

void replace_text(char** field, const char* value)
{
    // The old text is freed first; a null value leaves the field null.
    std::free(*field);
    *field = value != nullptr ? qv_strdup(value) : nullptr;
}


}  // namespace

int compare_printer_keys(const PrinterKey& a, const PrinterKey& b)
{
    // Kind is compared first, then the address weight; kind 1 then compares the port character,
    // kind 2 the number, and kind 3 (or any other kind) is decided by the address alone.
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    int c = cmp(key_weight(a.address), key_weight(b.address));
    if (c != 0)
        return c;
    if (a.kind == 1)
        return cmp(a.port, b.port);
    if (a.kind == 2)
        return cmp(a.number, b.number);
    return 0;
}

bool find_printer(const PrinterKey& key, size_t* index)
{
    // On a miss lo ends at the first record that sorts after the key. Example: weights 1, 3, 5 and
    // a key of weight 4 give *index 2.
    size_t lo = 0, hi = printer_table.count;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        int c = compare_printer_keys(printer_table.records[mid]->key, key);
        if (c == 0) {
            *index = mid;
            return true;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    *index = lo;
    return false;
}

PrinterRecord* find_or_add_printer(const PrinterKey& key)
{
    size_t i;
    if (find_printer(key, &i))
        return printer_table.records[i];
    grow_table();
    auto* r = static_cast<PrinterRecord*>(qv_calloc(1, sizeof(PrinterRecord)));
    r->key = key;
    // grow_table has made room for one more pointer, so the pointers from i to the end shift up by
    // one and the new record goes in its sorted place.
    std::memmove(printer_table.records + i + 1, printer_table.records + i,
                 (printer_table.count - i) * sizeof(PrinterRecord*));
    printer_table.records[i] = r;
    ++printer_table.count;
    return r;
}

int add_printer(const char* address_text, int port, const char* read_community,
                const char* write_community, int type_index, const char* host,
                const char* model)
{
    Ipv4 a;
    // An address that is not dotted leaves the table untouched.
    if (parse_dotted(address_text, &a) != 0)
        return 0;
    PrinterKey key{};
    key.kind = 1;
    // parse_dotted puts the first octet in the most significant byte; htonl makes it the first
    // byte in memory, the one key_weight counts least.
    key.address = htonl(a);
    // The port is kept as a character: port 1 is stored as '1'.
    key.port = static_cast<uint8_t>('0' + port);
    PrinterRecord* r = find_or_add_printer(key);
    // A key that is already there gets all its texts and type replaced; its state is kept.
    r->type_name = print_server_type_name(type_index);
    replace_text(&r->address_text, address_text);
    replace_text(&r->model, model);
    replace_text(&r->host, host);
    replace_text(&r->read_community, read_community);
    replace_text(&r->write_community, write_community);
    return 1;
}

void reserve_printer_table(size_t n)
{
    // Never shrinks, and sets the capacity to exactly n.
    if (printer_table.capacity < n) {
        printer_table.capacity = n;
        printer_table.records = static_cast<PrinterRecord**>(
            qv_realloc(printer_table.records, n * sizeof(PrinterRecord*)));
    }
}

void clear_printer_table()
{
    for (size_t i = 0; i < printer_table.count; ++i) {
        PrinterRecord* r = printer_table.records[i];
        std::free(r->address_text);
        std::free(r->model);
        std::free(r->host);
        std::free(r->read_community);
        std::free(r->write_community);
        std::free(r);
    }
    std::free(printer_table.records);
    // The table is back to its empty start and can be filled again.
    printer_table = {0, 0, nullptr};
}

void printer_table_npa_hook(uint32_t address, uint8_t ina_port)
{
    // Looks the printer up (kind 1, the session's address and port); the
    // refreshes for a printer that is down do nothing in this program.
    PrinterKey key{};
    key.kind = 1;
    key.address = address;
    // The session's INA port is compared directly with the stored port character.
    key.port = ina_port;
    size_t i;
    if (!find_printer(key, &i))
        return;
    PrinterRecord* r = printer_table.records[i];
    if (r->state == PT_STATE_DOWN || r->state == PT_STATE_3)
        return;
}

