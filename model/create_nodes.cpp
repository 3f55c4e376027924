// Constructors of the node store's records, with the checks of the field
// definitions (string and number fields) and the printer records.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "model/host_names.h"
#include "model/hosts.h"
#include "model/nodes.h"
#include "model/trace.h"
#include "runtime/nls.h"

namespace {

// Allocates one record of T with alloc_memory. On failure it returns null and, only when
// DebugLevel is set, prints the caller's line, because every caller passes its own __LINE__.
template <typename T>
T* allocRecord(int line)
{
    T* record = static_cast<T*>(alloc_memory(sizeof(T)));
    if (!record && DebugLevel)
        printf("Malloc failed in file %s at line %d\n", "createmem", line);
    return record;
}

}  // namespace

ListNode* create_list_node(const char* label, const char* description, const char* tag,
                           const char* help, int defaultItem, int count)
{
    // A count of zero or less yields no list. This also keeps a negative count from being widened
    // by size_t(count) into a huge allocation below.
    if (count <= 0)
        return nullptr;
    ListNode* list = allocRecord<ListNode>(__LINE__);
    if (!list)
        return nullptr;
    // Holds count item slots. The strings in each slot are set later through set_list_item.
    list->items = static_cast<ListItem*>(alloc_memory(sizeof(ListItem) * size_t(count)));
    if (!list->items) {
        // The record is freed when its item array cannot be had, so a failed call leaves nothing
        // allocated.
        free_memory(list);
        return nullptr;
    }
    list->label = dup_string(label);
    list->description = dup_string(description);
    list->tag = dup_string(tag);
    list->help = dup_string(help);
    // current and previous both start at the default index, so a fresh list shows no change.
    list->current = list->previous = defaultItem;
    list->defaultItem = defaultItem;
    list->no_of_items = count;
    return list;
}

ListNode* create_list_record(const char* label, const char* description, const char* help,
                             int defaultItem, int count, ListItem** items)
{
    // A record list has no tag.
    ListNode* list = create_list_node(label, description, nullptr, help, defaultItem, count);
    if (!list)
        return nullptr;
    // Unlike create_list_node, the selection starts at item 0, while defaultItem keeps the value
    // given.
    list->current = list->previous = 0;
    // When items is given it must hold count entries. Each non-null entry is copied into slot i by
    // duplication. The entry is then freed and nulled in the caller's array, so the caller gives
    // it up. Null entries leave their slot as allocated.
    if (items)
        for (int i = 0; i < count; ++i) {
            ListItem* item = items[i];
            if (!item)
                continue;
            set_list_item(list, i, item->label, item->description, item->value,
                          item->printer_code, item->next_ptr);
            free_list_item(item);
            items[i] = nullptr;
        }
    return list;
}

void set_list_item(ListNode* list, int i, const char* label, const char* description,
                   const char* value, const char* printer_code, const char* next_ptr)
{
    // A null list or an index outside 0..no_of_items-1 changes nothing. It only prints the same
    // debug text as a failed allocation.
    if (!list || i < 0 || i >= list->no_of_items) {
        if (DebugLevel)
            printf("Malloc failed in file %s at line %d\n", "createmem", __LINE__);
        return;
    }
    ListItem& item = list->items[i];
    // The slot's old texts are freed before the new copies go in, so setting a slot twice does not
    // leak them.
    free_list_item_texts(&item);
    item.label = dup_string(label);
    item.description = dup_string(description);
    item.value = dup_string(value);
    item.printer_code = dup_string(printer_code);
    item.next_ptr = dup_string(next_ptr);
}

// Every text is duplicated, so the caller keeps its own strings.
ListItem* create_list_item(const char* label, const char* description, const char* value,
                           const char* printer_code, const char* next_ptr)
{
    ListItem* item = allocRecord<ListItem>(__LINE__);
    if (!item)
        return nullptr;
    item->label = dup_string(label);
    item->description = dup_string(description);
    item->value = dup_string(value);
    item->printer_code = dup_string(printer_code);
    item->next_ptr = dup_string(next_ptr);
    return item;
}

StringNode* create_string_node(const char* title, const char* description, const char* tag,
                               const char* help, const char* next, const char* default_string,
                               int valid_type, const char* includeCharSet,
                               const char* excludeCharSet, int max_length,
                               const char* validation, const char* p_code)
{
    // The cast makes a negative max_length huge, so only a non-negative limit can fail here.
    // Example: max_length 5 with default "abcdef" (length 6) is refused.
    if (static_cast<unsigned>(max_length) < string_length(default_string)) {
        printf("Error: Maximum length of this field is less than the length of the default "
               "string.\n");
        return nullptr;
    }
    // Any character found in both sets refuses the node. Example: include "abc" and exclude "xc"
    // fail on 'c'.
    if (includeCharSet && excludeCharSet)
        for (const char* c = includeCharSet; *c; ++c)
            if (strchr(excludeCharSet, *c)) {
                printf("Overlapping include and exclude characters\n");
                return nullptr;
            }
    // A negative maximum length has no buffer (alloc_memory(0) is null).
    size_t size = static_cast<size_t>(static_cast<unsigned>(max_length)) + 1;
    // size is 0 only where size_t is 32 bits and max_length is -1. With a 64-bit size_t every
    // negative max_length gives at least 2^32 and is refused by the upper bound. A max_length of
    // 2^31-1 still passes.
    if (size == 0 || size > (size_t(1) << 31))
        return nullptr;
    StringNode* node = allocRecord<StringNode>(__LINE__);
    if (!node)
        return nullptr;
    // current and previous each get max_length + 1 bytes, leaving room for a terminator after a
    // full-length value.
    node->current = static_cast<char*>(alloc_memory(size));
    node->previous = static_cast<char*>(alloc_memory(size));
    // If either buffer is missing, both buffers and the record are released, whichever of them was
    // allocated.
    if (!node->current || !node->previous) {
        free_memory(node->current);
        free_memory(node->previous);
        free_memory(node);
        return nullptr;
    }
    node->title = dup_string(title);
    node->description = dup_string(description);
    node->tag = dup_string(tag);
    node->help = dup_string(help);
    node->next = dup_string(next);
    node->default_string = dup_string(default_string);
    node->valid_type = valid_type;
    node->includeCharSet = dup_string(includeCharSet);
    node->excludeCharSet = dup_string(excludeCharSet);
    node->max_length = max_length;
    node->validation = dup_string(validation);
    node->p_code = dup_string(p_code);
    // A default of one blank stands for an empty field.
    if (default_string && strcmp(default_string, " ") != 0) {
        // At most max_length bytes are copied into both buffers, so the field starts unchanged. A
        // null default or one blank leaves the buffers as allocated.
        strncpy(node->current, default_string, size - 1);
        strncpy(node->previous, default_string, size - 1);
    }
    return node;
}

NumberNode* create_number_node(const char* title, const char* description, const char* tag,
                               const char* help, const char* next, int default_value,
                               int decimal_places, int minimum, int maximum,
                               const char* validation, const char* printer_code,
                               int number_type)
{
    // Example: minimum 10 with maximum 5 is refused.
    if (minimum > maximum) {
        printf("Error: Minimum Range is greater than maximum range.\n");
        return nullptr;
    }
    // The default must lie in [minimum, maximum]. Example: 0..99 refuses a default of 100.
    if (default_value < minimum || default_value > maximum) {
        printf("Error: Default value is out of range.\n");
        return nullptr;
    }
    char digits[16];
    // width counts the digits of maximum printed as unsigned. Example: maximum 999 gives 3, or 4
    // with decimal places to hold the point. A maximum of -1 prints as 4294967295, giving 10,
    // which still fits in digits.
    int width = snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(maximum));
    if (decimal_places)
        ++width;
    NumberNode* node = allocRecord<NumberNode>(__LINE__);
    if (!node)
        return nullptr;
    // One byte more than width, for the terminator.
    node->value_text = static_cast<char*>(alloc_memory(size_t(width) + 1));
    if (!node->value_text) {
        free_memory(node);
        return nullptr;
    }
    // The default is written as text into value_text, cut to at most width bytes.
    snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(default_value));
    strncpy(node->value_text, digits, size_t(width));
    node->title = dup_string(title);
    node->description = dup_string(description);
    node->tag = dup_string(tag);
    node->help = dup_string(help);
    node->next = dup_string(next);
    // current, previous and default all start equal, so a new field shows no change.
    node->current = node->previous = node->default_value = default_value;
    node->decimal_places = decimal_places;
    node->minimum = minimum;
    node->maximum = maximum;
    node->validation = dup_string(validation);
    node->printer_code = dup_string(printer_code);
    node->width = width;
    node->number_type = number_type;
    return node;
}

// Builds the message record and wraps it in a MESSAGE node under the given name.
NodePtr* create_message_node(const char* name, int kind, const char* text, const char* extra)
{
    MessageNode* message = allocRecord<MessageNode>(__LINE__);
    if (!message)
        return nullptr;
    message->kind = kind;
    message->text = dup_string(text);
    message->extra = dup_string(extra);
    NodePtr* node = create_node_ptr(MESSAGE, message, name);
    // If the wrapper cannot be made, the message is freed so no half-built node is left behind.
    if (!node)
        free_message_node(message);
    return node;
}

// Unlike the other constructors, the eight strings are stored as given, not copied, so the node
// owns them.
PddNode* create_pdd_node(char* tag, char* init_sequence, char* third, char* init_mode,
                         char* end_string, char* string1, char* string2, char* string3,
                         int special1, int special2, int special3)
{
    PddNode* node = allocRecord<PddNode>(__LINE__);
    // On failure all eight strings are released with free(). They must therefore come from
    // malloc-family allocation, and the caller must not use them after either outcome.
    if (!node) {
        fprintf(stderr, "Error : Malloc failed\n");
        for (char* text : {tag, init_sequence, third, init_mode, end_string, string1, string2,
                           string3})
            free(text);
        return nullptr;
    }
    node->tag = tag;
    node->init_sequence = init_sequence;
    node->third = third;
    node->init_mode = init_mode;
    node->end_string = end_string;
    node->string1 = string1;
    node->string2 = string2;
    node->string3 = string3;
    node->special1 = special1;
    node->special2 = special2;
    node->special3 = special3;
    return node;
}

DddNode* create_ddd_node(const char* tag, const char* transport)
{
    DddNode* node = allocRecord<DddNode>(__LINE__);
    if (!node) {
        // Unlike most constructors here, this failure is always reported on stderr, whatever
        // DebugLevel is.
        fprintf(stderr, "Error : Malloc failed\n");
        return nullptr;
    }
    node->tag = dup_string(tag);
    node->transport = dup_string(transport);
    return node;
}

// The three texts are copied, so the caller keeps its own.
TextRow* create_text_row(const char* label, const char* tag, const char* value)
{
    TextRow* row = allocRecord<TextRow>(__LINE__);
    if (!row)
        return nullptr;
    row->label = dup_string(label);
    row->tag = dup_string(tag);
    row->value = dup_string(value);
    return row;
}

// Both texts are copied; the three numbers are stored as given.
FunctionItem* create_function_item(const char* label, const char* function, int first,
                                   int second, int third)
{
    FunctionItem* item = allocRecord<FunctionItem>(__LINE__);
    if (!item)
        return nullptr;
    item->label = dup_string(label);
    item->function = dup_string(function);
    item->first = first;
    item->second = second;
    item->third = third;
    return item;
}

// Both texts are copied; the index is stored as given.
ArrayIndexItem* create_array_index_item(const char* description, const char* name, int index)
{
    ArrayIndexItem* item = allocRecord<ArrayIndexItem>(__LINE__);
    if (!item)
        return nullptr;
    item->description = dup_string(description);
    item->name = dup_string(name);
    item->index = index;
    return item;
}

// Both texts are copied.
ArrayEndItem* create_array_end_item(const char* description, const char* name)
{
    ArrayEndItem* item = allocRecord<ArrayEndItem>(__LINE__);
    if (!item)
        return nullptr;
    item->description = dup_string(description);
    item->name = dup_string(name);
    return item;
}

// A printer always comes with an info record and a child node list. If either cannot be had, the
// parts made so far are released and null is returned.
PrinterNode* alloc_printer_node()
{
    PrinterNode* printer = allocRecord<PrinterNode>(__LINE__);
    if (!printer)
        return nullptr;
    printer->info = allocRecord<PrinterInfo>(__LINE__);
    printer->children = create_node_list(10);
    if (!printer->info || !printer->children) {
        free_memory(printer->info);
        free_node_list(printer->children);
        free_memory(printer);
        return nullptr;
    }
    return printer;
}

namespace {

// Builds a printer from the address in info, tagged with number. resolve chooses
// create_host_record, which looks up a name for the dotted address, over a record named by the
// dotted text itself. A failed host record leaves host null, but the printer is still returned.
PrinterNode* printerAt(const PrinterInfo* info, uint32_t number, bool resolve)
{
    if (!info)
        return nullptr;
    PrinterNode* printer = alloc_printer_node();
    if (!printer)
        return nullptr;
    copy_address(&printer->info->address, &info->address);
    char dotted[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, info->address.ip, dotted, sizeof dotted);
    uint32_t address;
    // The four address bytes are copied as they lie, so the value stays in the stored byte order.
    std::memcpy(&address, info->address.ip, sizeof address);
    printer->host = resolve ? create_host_record(dotted)
                            : create_host_record_from_address(dotted, address);
    printer->number = number;
    return printer;
}

}  // namespace

PrinterNode* create_printer_node_from_info(const PrinterInfo* info, uint32_t number)
{
    return printerAt(info, number, true);
}

PrinterNode* create_unnamed_printer_node(const PrinterInfo* info, uint32_t number)
{
    return printerAt(info, number, false);
}

PrinterNode* create_printer_node(HostRecord* host, uint32_t number, unsigned char port)
{
    PrinterNode* printer = alloc_printer_node();
    if (!printer)
        return nullptr;
    // The host record is stored as given, not copied.
    printer->host = host;
    printer->number = number;
    printer->info->address.kind = QV_ADDR_PORT_CHAR;
    // The first address's four bytes are copied only when the host has one. Otherwise ip keeps
    // what the allocation held.
    if (host && host->h_addr_list && host->h_addr_list[0])
        memcpy(printer->info->address.ip, host->h_addr_list[0], 4);
    printer->info->address.port_char = char(port);
    return printer;
}

// Builds a host record without any lookup. Its single address is the four bytes of address in the
// order given, and its name is a copy of text.
HostRecord* create_host_record_from_address(const char* text, uint32_t address)
{
    HostRecord* record = allocRecord<HostRecord>(__LINE__);
    if (!record)
        return nullptr;
    record->h_addr_list = static_cast<char**>(alloc_memory(2 * sizeof(char*)));
    if (record->h_addr_list)
        record->h_addr_list[0] = static_cast<char*>(alloc_memory(5));
    if (!record->h_addr_list || !record->h_addr_list[0]) {
        free_memory(record->h_addr_list);
        free_memory(record);
        return nullptr;
    }
    memcpy(record->h_addr_list[0], &address, 4);
    record->h_name = dup_string(text);
    record->h_addrtype = AF_INET;
    record->h_length = 4;
    return record;
}

const char* host_record_name_bytes(const HostRecord* host)
{
    // A null host or null name gives "", so callers can print the result directly.
    return host && host->h_name.bytes() ? host->h_name.bytes() : "";
}

namespace {

// Copies a lookup result into a new record. The record is released when the copy fails.
HostRecord* fromEntry(struct hostent* entry)
{
    HostRecord* record = allocRecord<HostRecord>(__LINE__);
    if (!record)
        return nullptr;
    if (copy_host_record(record, entry) != 0) {
        free_memory(record);
        return nullptr;
    }
    return record;
}

}  // namespace

HostRecord* create_host_record(const char* text)
{
    // A null text is treated as empty.
    const char* name = text ? text : "";
    struct in_addr address;
    // Dotted text is taken as an address. Its looked-up name is used when one is found, and the
    // text itself otherwise. The address is kept in the network byte order inet_aton gives.
    if (inet_aton(name, &address)) {
        // A name that does not come in time counts as none (host_names.h).
        OutsideText found;
        return create_host_record_from_address(
            host_name_of(address.s_addr, &found) ? found.bytes().c_str() : name, address.s_addr);
    }
    // A name that resolves to nothing (an empty one too) has no record: it
    // never stands for the broadcast address.
    struct hostent* entry = *name ? lookup_host_name(name) : nullptr;
    return entry ? fromEntry(entry) : nullptr;
}

int copy_host_record(HostRecord* target, const struct hostent* entry)
{
    // A null target or entry fails without changing anything.
    if (!target || !entry)
        return -1;
    // A two-slot address list is made only when the target has none, so a reused target keeps its
    // list.
    if (!target->h_addr_list) {
        target->h_addr_list = static_cast<char**>(alloc_memory(2 * sizeof(char*)));
        if (!target->h_addr_list) {
            if (DebugLevel)
                printf("Malloc failed in file %s at line %d\n", "copymem", __LINE__);
            NLSShow(msg::GENInternalMemoryError, MESSAGE_ERROR, "IME", nullptr, "copymem",
                    __LINE__);
            return -1;
        }
    }
    // The old name is freed before the new copy is stored, so refilling a record does not leak it.
    free(target->h_name.bytes());
    target->h_name = dup_string(entry->h_name);
    target->h_addrtype = entry->h_addrtype;
    target->h_length = entry->h_length;
    target->h_aliases = nullptr;
    free(target->h_addr_list[0]);
    target->h_addr_list[0] = static_cast<char*>(alloc_memory(5));
    if (target->h_addr_list[0] && entry->h_addr_list && entry->h_addr_list[0]) {
        // At most four address bytes are copied. Example: an h_length of 16 copies 4 bytes, and a
        // negative one copies none.
        int n = entry->h_length < 4 ? (entry->h_length < 0 ? 0 : entry->h_length) : 4;
        memcpy(target->h_addr_list[0], entry->h_addr_list[0], size_t(n));
    }
    // The second slot always ends the list. The call returns 0 even when the new address buffer
    // could not be allocated.
    target->h_addr_list[1] = nullptr;
    return 0;
}

// Builds a STATUS node whose record has two node lists and down set to 1. With a printer, the node
// is added to its children.
NodePtr* create_status_node(PrinterNode* printer)
{
    StatusNode* status = allocRecord<StatusNode>(__LINE__);
    if (!status)
        return nullptr;
    status->primary = create_node_list(10);
    status->informational = create_node_list(10);
    status->down = 1;
    NodePtr* node = status->primary && status->informational
                        ? create_node_ptr(STATUS, status, "STATUS")
                        : nullptr;
    // If the wrapper or the append fails, the status record, the wrapper's name and the wrapper
    // are all released, so the printer is left without a dangling entry.
    if (!node || (printer && append_node_list(printer->children, node) != 0)) {
        free_status_node(status);
        if (node) {
            free(node->name);
            free_memory(node);
        }
        return nullptr;
    }
    return node;
}

NodePtr* create_screen_state(const ScreenDef* definition, int i)
{
    ScreenState* state = allocRecord<ScreenState>(__LINE__);
    if (!state)
        return nullptr;
    // The definition is kept by pointer, not copied.
    state->def = definition;
    char name[32];
    // Example: i = 3 names the node "SCREEN3". 32 bytes hold the prefix and any int.
    snprintf(name, sizeof name, "SCREEN%d", i);
    NodePtr* node = create_node_ptr(SCREEN, state, name);
    if (!node)
        free_screen_state(state);
    return node;
}

NodePtr* create_led_state(const LedDef* definition, int i)
{
    LedState* state = allocRecord<LedState>(__LINE__);
    if (!state)
        return nullptr;
    // The definition is kept by pointer, not copied.
    state->def = definition;
    char name[32];
    // Example: i = 3 names the node "LED3".
    snprintf(name, sizeof name, "LED%d", i);
    NodePtr* node = create_node_ptr(LED, state, name);
    // If the wrapper cannot be made, the state is freed.
    if (!node)
        free_led_state(state);
    return node;
}
