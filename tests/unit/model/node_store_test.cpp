// Node store: allocator, node lists, menu items, constructors and their
// refusals, copy and free by kind, pair lists.
#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/hosts.h"
#include "model/nodes.h"
#include "model/pairs.h"
#include "model/trace.h"
#include "runtime/nls.h"
#include "tests/unit/model/support.h"

namespace {

// Fixture shared by every test here: setup loads the message table, empties the recorded messages
// and zeroes DebugLevel; teardown removes the allocator and host-lookup hooks so no test inherits
// another's doubles.
struct NodeStoreTest : ::testing::Test {
    void SetUp() override
    {
        NLSFillTable();
        clearShownMessages();
        DebugLevel = 0;
    }
    void TearDown() override
    {
        // Restored here rather than inside the test, so a failing assertion that leaves the test
        // early still returns alloc_memory to its default allocator and sleep.
        set_alloc_hooks(nullptr, nullptr);
        set_host_lookups(nullptr);
        DebugLevel = 0;
    }
};

// How many more allocation attempts refusingHeap turns down; a negative value never counts down
// and refuses every attempt.
int refusalsLeft = 0;
// Seconds handed to the sleep hook, one entry per retry, in call order.
std::vector<unsigned> sleeps;

// Allocator double: returns null while refusals remain, otherwise a malloc block filled with a
// non-zero pattern.
void* refusingHeap(size_t size)
{
    if (refusalsLeft != 0) {
        // Only positive counts decrease, so -1 stays -1 and keeps every later call failing.
        if (refusalsLeft > 0)
            --refusalsLeft;
        return nullptr;
    }
    void* block = malloc(size);
    memset(block, 0xA5, size);  // alloc_memory must zero it
    return block;
}

// Sleep double that records the delay and returns at once, so retries cost no time.
unsigned recordSleep(unsigned seconds)
{
    sleeps.push_back(seconds);
    return 0;
}

TEST_F(NodeStoreTest, AllocatorRetriesThenReports)
{
    // A zero-byte request gives null without any message, so size 0 is not reported as a failed
    // allocation.
    EXPECT_EQ(alloc_memory(0), nullptr);
    EXPECT_TRUE(shownMessages().empty());

    set_alloc_hooks(refusingHeap, recordSleep);
    // Each case is refusals before success, expected retry warnings, and whether a block comes
    // back; e.g. {2, 2, true} gives two "MAF" warnings with sleeps 5 and 6, then a block.
    struct {
        int refusals;
        size_t warnings;
        bool result;
    } cases[] = {{0, 0, true}, {2, 2, true}, {-1, 11, false}};
    for (auto& c : cases) {
        clearShownMessages();
        sleeps.clear();
        refusalsLeft = c.refusals;
        unsigned char* block = static_cast<unsigned char*>(alloc_memory(16));
        EXPECT_EQ(block != nullptr, c.result);
        size_t warnings = 0;
        for (auto& m : shownMessages())
            if (m.tag == "MAF") {
                ++warnings;
                EXPECT_EQ(m.text, "WARNING: unable to allocate memory; trying again.\n");
                EXPECT_EQ(m.kind, MESSAGE_ERROR);
            }
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(sleeps.size(), c.warnings);
        // Each retry waits one second longer than the one before, starting at 5: 5, 6, 7, and so
        // on.
        for (size_t i = 0; i < sleeps.size(); ++i)
            EXPECT_EQ(sleeps[i], 5 + i);
        if (block) {
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(block[i], 0);
            free_memory(block);
            // Freeing adds no message, so the count is still the warnings alone.
            EXPECT_EQ(shownMessages().size(), c.warnings);
        } else {
            // Endless refusal ends after 11 warnings (sleeps 5 to 15) with one "IME" internal
            // error, 12 messages in all.
            ASSERT_EQ(shownMessages().size(), 12u);
            EXPECT_EQ(shownMessages().back().tag, "IME");
            EXPECT_EQ(shownMessages().back().text.rfind(
                          "INTERNAL ERROR: Memory allocation error in file createmem at line ", 0),
                      0u);
        }
    }
}

TEST_F(NodeStoreTest, StringHelpers)
{
    // The count is the number of characters kept, so 3 of "abcdef" gives "abc" with its terminator
    // added.
    char* s = alloc_string(3, "abcdef");
    EXPECT_STREQ(s, "abc");
    free_memory(s);
    s = alloc_string(4, nullptr);
    EXPECT_STREQ(s, "");
    free_memory(s);
    // Slot 0 holds 3, one less than the 4 requested, and the other slots start at zero.
    int* counted = alloc_counted_array(4);
    EXPECT_EQ(counted[0], 3);
    EXPECT_EQ(counted[3], 0);
    free_memory(counted);
    // copy_bytes gives null for a zero length or a null source; otherwise it copies that many
    // bytes and terminates them, as "ab" shows.
    EXPECT_EQ(copy_bytes("ab", 0), nullptr);
    EXPECT_EQ(copy_bytes(nullptr, 2), nullptr);
    char* bytes = copy_bytes("abc", 2);
    EXPECT_STREQ(bytes, "ab");
    free_memory(bytes);
    EXPECT_EQ(dup_string(nullptr), nullptr);
    // compare_strings sorts null after every string: null against "a" is 1, "a" against null is
    // -1, two nulls are equal.
    EXPECT_LT(compare_strings("a", "b"), 0);
    EXPECT_EQ(compare_strings(nullptr, nullptr), 0);
    EXPECT_EQ(compare_strings(nullptr, "a"), 1);
    EXPECT_EQ(compare_strings("a", nullptr), -1);
    EXPECT_EQ(string_length(nullptr), 0u);
    EXPECT_EQ(string_length("abc"), 3u);
}

TEST_F(NodeStoreTest, NodeLists)
{
    // Requests below 10 get capacity 10 and larger ones keep their size; last is -1 while the list
    // is empty.
    struct {
        int requested, capacity;
    } sizes[] = {{0, 10}, {7, 10}, {25, 25}};
    for (auto& c : sizes) {
        NodeList* list = create_node_list(c.requested);
        EXPECT_EQ(list->capacity, c.capacity);
        EXPECT_EQ(list->last, -1);
        free_node_list(list);
    }

    NodeList* list = create_node_list(10);
    EXPECT_EQ(pop_node_list(list), nullptr);
    std::vector<NodePtr*> nodes;
    int shared = 0;
    // The eleventh append overflows capacity 10, and the list grows to 20.
    for (int i = 0; i < 11; ++i) {
        // Nodes 3 and 5 share one data pointer, so removal by data can be checked against
        // duplicates.
        nodes.push_back(create_node_ptr(EMPTY_NODE, i == 3 || i == 5 ? &shared : nullptr, "n"));
        EXPECT_EQ(append_node_list(list, nodes.back()), 0);
    }
    EXPECT_EQ(list->capacity, 20);
    EXPECT_EQ(list->last, 10);
    // pop returns the last node and clears its slot, leaving last at 9.
    EXPECT_EQ(pop_node_list(list), nodes[10]);
    EXPECT_EQ(list->items[10], nullptr);
    // Only node 3 leaves; the later items shift down one place, so last drops from 9 to 8 and slot
    // 9 is cleared.
    remove_node_by_data(list, &shared);  // only the first holder goes
    EXPECT_EQ(list->last, 8);
    EXPECT_EQ(list->items[3], nodes[4]);
    EXPECT_EQ(list->items[4], nodes[5]);
    EXPECT_EQ(list->items[9], nullptr);
    int other = 0;
    // Data held by no node leaves the list untouched.
    remove_node_by_data(list, &other);
    EXPECT_EQ(list->last, 8);
    // Room made at once keeps the rows and adds empty slots; less than
    // there is changes nothing.
    EXPECT_EQ(reserve_node_list(list, 5), 0);
    EXPECT_EQ(list->capacity, 20);
    // A large reserve sets the capacity to exactly the requested 1000 and keeps the stored rows in
    // place.
    EXPECT_EQ(reserve_node_list(list, 1000), 0);
    EXPECT_EQ(list->capacity, 1000);
    EXPECT_EQ(list->last, 8);
    EXPECT_EQ(list->items[4], nodes[5]);
    EXPECT_EQ(list->items[999], nullptr);
    // After a reserve, append uses slot last+1, here 9, without growing again.
    EXPECT_EQ(append_node_list(list, nodes[10]), 0);
    EXPECT_EQ(list->items[9], nodes[10]);
    EXPECT_EQ(list->capacity, 1000);
    // The list still points at these nodes when they are freed, so freeing the list afterwards
    // relies on it releasing only its own storage.
    for (NodePtr* n : nodes)
        free_node_ptr(n, 0);
    free_node_list(list);

    NodeList* printers = create_node_list(0);
    for (uint32_t number : {4u, 7u, 9u}) {
        PrinterNode* p = alloc_printer_node();
        p->number = number;
        append_node_list(printers, create_node_ptr(PRINTER, p, "P"));
    }
    // Printers are matched by their number field; 8 matches none, and removing 7 leaves two
    // entries.
    EXPECT_EQ(remove_printer_by_id(printers, 8), nullptr);
    NodePtr* removed = remove_printer_by_id(printers, 7);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(static_cast<PrinterNode*>(removed->data)->number, 7u);
    EXPECT_EQ(printers->last, 1);
    // A null name or a null list finds nothing; with duplicates, the first node named "P" is
    // returned.
    EXPECT_EQ(find_named_node(printers, nullptr), nullptr);
    EXPECT_EQ(find_named_node(nullptr, "P"), nullptr);
    EXPECT_EQ(find_named_node(printers, "P"), printers->items[0]);
    // The removed node no longer belongs to the list, so it is freed on its own.
    free_node_ptr(removed, 0);
    while (NodePtr* n = pop_node_list(printers))
        free_node_ptr(n, 0);
    free_node_list(printers);
}

TEST_F(NodeStoreTest, MenuItems)
{
    // A menu or list with zero items is refused and returns null.
    EXPECT_EQ(create_menu_node("l", "t", "p", "h", "n", 0, nullptr), nullptr);
    EXPECT_EQ(create_list_node("l", "d", "t", "h", 0, 0), nullptr);

    // The menu copies each child's name, kind and data pointer into its own slots; the data itself
    // is shared, as items[0].data == record shows.
    NodePtr* children[2] = {create_node_ptr(TEXT_ROW, create_text_row("a", "ta", "va"), "first"),
                            create_node_ptr(STRING, nullptr, "second")};
    void* record = children[0]->data;
    MenuNode* menu = create_menu_node("l", "t", "p", "h", "n", 2, children);
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->items[0].name, "first");
    EXPECT_EQ(menu->items[0].data, record);
    EXPECT_EQ(menu->items[1].kind, STRING);

    // Out-of-range slots store nothing; with DebugLevel the line appears.
    DebugLevel = 1;
    // Index 2 is past the two slots, so nothing is stored; with DebugLevel 1 the refusal prints a
    // "Malloc failed" line, and with 0 it is silent.
    std::string out = captureStdout([&] { set_menu_item(menu, 2, "x", STRING, nullptr); });
    EXPECT_NE(out.find("Malloc failed in file "), std::string::npos);
    DebugLevel = 0;
    out = captureStdout([&] { set_menu_item(menu, -1, "x", STRING, nullptr); });
    EXPECT_EQ(out, "");

    NodePtr pushed = {const_cast<char*>("pushed"), NUMBER, nullptr};
    // The full two-slot menu grows to 12 slots and the pushed item lands in slot 2, the first past
    // the old end; slots 3 to 11 stay empty.
    EXPECT_EQ(put_menu_item(menu, 1, &pushed), 0);  // grows by 10
    EXPECT_EQ(menu->no_of_items, 12);
    EXPECT_STREQ(menu->items[2].name, "pushed");
    EXPECT_EQ(menu->items[11].name, nullptr);

    // A negative index detaches nothing.
    EXPECT_EQ(detach_menu_item(menu, -1), nullptr);
    // Detaching hands back a new node holding the slot's name and data and leaves the slot
    // EMPTY_NODE with null data, so the text row is freed once, here.
    NodePtr* detached = detach_menu_item(menu, 0);
    ASSERT_NE(detached, nullptr);
    EXPECT_STREQ(detached->name, "first");
    EXPECT_EQ(detached->data, record);
    EXPECT_EQ(menu->items[0].kind, EMPTY_NODE);
    EXPECT_EQ(menu->items[0].data, nullptr);
    free_node_ptr(detached, 0);
    free_menu_node(menu, 1);
}

// A list record built from separate items takes copies of their texts and
// frees the items; missing items leave empty slots.
TEST_F(NodeStoreTest, ListRecordFromItems)
{
    // Zero items is refused, as for menus.
    EXPECT_EQ(create_list_record("l", "d", "h", 0, 0, nullptr), nullptr);
    ListItem* items[3] = {create_list_item("One", "first", "1", "p1", "next1"), nullptr,
                          create_list_item("Three", nullptr, "3", nullptr, nullptr)};
    ASSERT_NE(items[0], nullptr);
    EXPECT_STREQ(items[0]->printer_code, "p1");
    // 2 becomes defaultItem and 3 the slot count; each item taken is freed and its caller slot
    // nulled, so the caller must not free it again.
    ListNode* list = create_list_record("Label", "Desc", "Help", 2, 3, items);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(items[0], nullptr);  // taken and freed
    EXPECT_EQ(items[2], nullptr);
    EXPECT_EQ(list->tag, nullptr);
    EXPECT_EQ(list->current, 0);
    EXPECT_EQ(list->previous, 0);
    EXPECT_EQ(list->defaultItem, 2);
    ASSERT_EQ(list->no_of_items, 3);
    // Expected texts per slot: the missing item leaves slot 1 all null, and item 3's null fields
    // stay null.
    struct Want {
        const char* label;
        const char* description;
        const char* value;
        const char* printer_code;
        const char* next_ptr;
    } want[] = {
        {"One", "first", "1", "p1", "next1"},
        {nullptr, nullptr, nullptr, nullptr, nullptr},
        {"Three", nullptr, "3", nullptr, nullptr},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(list->items[i].label, want[i].label) << i;
        EXPECT_STREQ(list->items[i].description, want[i].description) << i;
        EXPECT_STREQ(list->items[i].value, want[i].value) << i;
        EXPECT_STREQ(list->items[i].printer_code, want[i].printer_code) << i;
        EXPECT_STREQ(list->items[i].next_ptr, want[i].next_ptr) << i;
    }
    free_list_node(list);
}

TEST_F(NodeStoreTest, FieldDefinitionsAreChecked)
{
    // Refusals print a message and give no node: a default longer than max, or include and exclude
    // sharing a character ('c' here); max -1 gives no node and no message.
    struct {
        const char* dflt;
        int max;
        const char* include;
        const char* exclude;
        const char* printed;
    } strings[] = {
        {"abcd", 3, nullptr, nullptr,
         "Error: Maximum length of this field is less than the length of the default string.\n"},
        {"abcd", 4, nullptr, nullptr, ""},
        {"x", 5, "abc", "xcz", "Overlapping include and exclude characters\n"},
        {"x", 5, "abc", "xyz", ""},
        {"x", -1, nullptr, nullptr, ""},  // huge as unsigned: no buffer, no record
    };
    for (auto& c : strings) {
        StringNode* node = nullptr;
        std::string out = captureStdout([&] {
            node = create_string_node("T", "D", "tag", "H", nullptr, c.dflt, 0, c.include,
                                      c.exclude, c.max, "v()", "pc");
        });
        EXPECT_EQ(out, c.printed) << c.dflt << " " << c.max;
        // A node is expected only when nothing was printed and max is non-negative, which covers
        // the silent -1 refusal.
        bool made = *c.printed == '\0' && c.max >= 0;
        EXPECT_EQ(node != nullptr, made);
        if (node) {
            EXPECT_STREQ(node->current, c.dflt);
            EXPECT_STREQ(node->previous, c.dflt);
            EXPECT_EQ(node->changed, 0);
        }
        // Also called with the null of each refused case.
        free_string_node(node);
    }
    // A lone blank default leaves current and previous empty while default_string keeps the blank.
    StringNode* blank = create_string_node("T", "D", "t", "H", nullptr, " ", 0, nullptr, nullptr,
                                           5, nullptr, nullptr);
    EXPECT_STREQ(blank->current, "");
    EXPECT_STREQ(blank->previous, "");
    EXPECT_STREQ(blank->default_string, " ");
    free_string_node(blank);

    // Number refusals: min above max, and a default outside [min, max] at either end (0 and 101
    // against 1..100); accepted cases give width 3 for max 100, 4 with two decimals, 1 for max 7.
    struct {
        int dflt, decimals, min, max;
        const char* printed;
        int width;
        const char* text;
    } numbers[] = {
        {3, 0, 5, 1, "Error: Minimum Range is greater than maximum range.\n", 0, nullptr},
        {0, 0, 1, 100, "Error: Default value is out of range.\n", 0, nullptr},
        {101, 0, 1, 100, "Error: Default value is out of range.\n", 0, nullptr},
        {5, 0, 1, 100, "", 3, "5"},
        {5, 2, 1, 100, "", 4, "5"},
        {7, 0, 0, 7, "", 1, "7"},
    };
    for (auto& c : numbers) {
        NumberNode* node = nullptr;
        std::string out = captureStdout([&] {
            node = create_number_node("T", "D", "t", "H", nullptr, c.dflt, c.decimals, c.min,
                                      c.max, nullptr, nullptr, 0);
        });
        EXPECT_EQ(out, c.printed);
        // ASSERT stops the case before a refused node's fields are read.
        ASSERT_EQ(node != nullptr, c.text != nullptr);
        if (node) {
            EXPECT_EQ(node->width, c.width);
            EXPECT_STREQ(node->value_text, c.text);
            EXPECT_EQ(node->current, c.dflt);
            EXPECT_EQ(node->previous, c.dflt);
        }
        free_number_node(node);
    }
}

// Lookup doubles: noHost fails every address-to-name lookup, noName fails every name lookup, and
// knownHost always returns one fixed name.
int noHost(uint32_t, char*, size_t)
{
    return -1;
}
struct hostent* noName(const char*)
{
    return nullptr;
}
int knownHost(uint32_t, char* name, size_t size)
{
    std::snprintf(name, size, "%s", "printer.example");
    return 0;
}

TEST_F(NodeStoreTest, HostRecords)
{
    // With every lookup failing, only a dotted address still gives a record, named by the address
    // itself; names needing resolution, empty text and malformed text give none.
    HostLookups none = {noHost, noName};
    set_host_lookups(&none);
    struct {
        const char* text;
        const char* name;  // null: no record
        const char* address;
    } cases[] = {
        {"10.1.2.3", "10.1.2.3", "10.1.2.3"},
        {"9bad-host", nullptr, nullptr},
        {".x", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"badhost", nullptr, nullptr},
    };
    for (auto& c : cases) {
        HostRecord* record = create_host_record(c.text);
        ASSERT_EQ(record != nullptr, c.name != nullptr) << c.text;
        if (!record)
            continue;
        EXPECT_STREQ(record->h_name.bytes(), c.name);
        EXPECT_EQ(record->h_addrtype, AF_INET);
        EXPECT_EQ(record->h_length, 4);
        EXPECT_EQ(record->h_aliases, nullptr);
        // The address list holds one 4-byte IPv4 address followed by its null terminator.
        EXPECT_EQ(record->h_addr_list[1], nullptr);
        char dotted[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, record->h_addr_list[0], dotted, sizeof dotted);
        EXPECT_STREQ(dotted, c.address);
        free_host_record(record);
    }
    // With a name found, the record takes that name instead of the dotted text.
    HostLookups known = {knownHost, noName};
    set_host_lookups(&known);
    HostRecord* record = create_host_record("10.9.8.7");
    EXPECT_STREQ(record->h_name.bytes(), "printer.example");

    // The printer's address gets kind 1, the record's four address bytes (10 ... 7) and the given
    // port character.
    PrinterNode* printer = create_printer_node(record, 12, '2');
    EXPECT_EQ(printer->info->address.kind, 1);
    EXPECT_EQ(printer->info->address.port_char, '2');
    EXPECT_EQ(printer->info->address.ip[0], 10);
    EXPECT_EQ(printer->info->address.ip[3], 7);
    // Built from the first printer's info, the new printer carries the same host name and port,
    // its own number 13 and request_state 0.
    PrinterNode* again = create_printer_node_from_info(printer->info, 13);
    EXPECT_STREQ(again->host->h_name.bytes(), "printer.example");
    EXPECT_EQ(again->info->address.port_char, '2');
    EXPECT_EQ(again->number, 13u);
    EXPECT_EQ(again->request_state, 0);
    free_printer_node(printer);
    free_printer_node(again);
}

TEST_F(NodeStoreTest, PrinterEntriesAreCopied)
{
    // One zeroed info block is reused, so each case also checks that copy_printer_info overwrites
    // the previous case's texts.
    PrinterInfo* info = static_cast<PrinterInfo*>(alloc_memory(sizeof(PrinterInfo)));
    struct {
        const char* desc;
        // The default description, an empty one and a null one all give the model name "Unknown
        // printer"; any other description is used as the model name.
        const char* model;
    } cases[] = {{"Unknown Printer", "Unknown printer"},
                 {"", "Unknown printer"},
                 {nullptr, "Unknown printer"},
                 {"Laser 9", "Laser 9"}};
    for (auto& c : cases) {
        PrinterEntry entry = {};
        entry.address.kind = 1;
        memcpy(entry.address.ip, "\x0a\x00\x00\x01", 4);
        entry.address.port_char = '1';
        entry.name = "lp";
        entry.desc = c.desc;
        entry.community = "public";
        entry.community_write = "private";
        entry.printer_model = 15;
        entry.adapter_type = 4;
        entry.features = 0x24;
        copy_printer_info(info, &entry);
        EXPECT_STREQ(info->model_name.bytes(), c.model);
        EXPECT_STREQ(info->name.bytes(), "lp");
        EXPECT_STREQ(info->write_community.bytes(), "private");
        EXPECT_EQ(info->model_class, 15);
        EXPECT_EQ(info->server_type, 4);
        EXPECT_EQ(info->features, 0x24);
        EXPECT_EQ(info->address.ip[3], 1);
    }
    free_printer_info(info);
}

TEST_F(NodeStoreTest, FullGuiConfiguration)
{
    // With no general info, the node is named "Full GUI" with no config and an empty picture list.
    NodePtr* bare = create_full_gui_node(nullptr, 0);
    ASSERT_NE(bare, nullptr);
    EXPECT_STREQ(bare->name, "Full GUI");
    EXPECT_EQ(bare->kind, FULL_GUI);
    auto* record = static_cast<FullGuiNode*>(bare->data);
    EXPECT_EQ(record->config, nullptr);
    EXPECT_EQ(record->pictures->last, -1);

    PrinterInput tray = {{1, 2, 3, 4}, 5, 250, "Tray 2"};
    PrinterInputList inputs = {1, {&tray}};
    PrinterOutput bin = {1, 100, "Top"};
    PrinterOutputList outputs = {1, {&bin}};
    PrinterOptionList options = {1, {"Stapler"}};
    PrinterSupply toner = {1, 0, "TONER:black"};
    PrinterSupplyList supplies = {1, {&toner}};
    PrintHead head = {7, 1, "Black head"};
    PrintHeadList heads = {1, {&head}};
    PrinterGeneralInfo general = {1, 0, 255, 255, 16, "Laser", "2.1", nullptr,
                                  &inputs, &outputs, &options, &supplies, &heads};
    // Copies the general info into a new config on the record.
    refresh_full_gui_config(&general, record, 1);
    PrinterConfig* config = record->config;
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->colour, 1);
    EXPECT_EQ(config->memory, 16u);
    EXPECT_EQ(config->serial_number.bytes(), nullptr);
    EXPECT_EQ(config->spare1, 0);
    // The single given option is followed by three appended lines: the memory line built from
    // memory 16, "ENA:" and "COLOR".
    ASSERT_EQ(config->options->count, 4);
    EXPECT_STREQ(config->options->items[0].bytes(), "Stapler");
    EXPECT_STREQ(config->options->items[1].bytes(), "MEMORY: size: 1024000");
    EXPECT_STREQ(config->options->items[2].bytes(), "ENA:");
    EXPECT_STREQ(config->options->items[3].bytes(), "COLOR");
    EXPECT_EQ(config->inputs->items[0]->bytes[1], 2);
    EXPECT_EQ(config->inputs->items[0]->bytes[4], 5);
    EXPECT_STREQ(config->inputs->items[0]->name.bytes(), "Tray 2");
    // The input name is copied, not shared, so the config outlives the caller's structures.
    EXPECT_NE(config->inputs->items[0]->name.bytes(), tray.name.bytes());
    EXPECT_STREQ(config->supplies->items[0]->text.bytes(), "TONER:black");
    EXPECT_STREQ(config->heads->items[0]->description.bytes(), "Black head");
    EXPECT_EQ(config->outputs->items[0]->capacity, 100);

    // Sixteen options leave no room for the appended lines.
    PrinterOptionList full = {16, {}};
    // Sixteen options fill the list, so none of the extra lines are appended and the count stays
    // 16.
    for (auto& o : full.entries)
        o = "opt";
    general.options = &full;
    // Null inputs give a config with null inputs, not an empty list.
    general.inputs = nullptr;
    NodePtr* crowded = create_full_gui_node(&general, 1);
    auto* crowdedConfig = static_cast<FullGuiNode*>(crowded->data)->config;
    EXPECT_EQ(crowdedConfig->options->count, 16);
    EXPECT_EQ(crowdedConfig->inputs, nullptr);
    free_node_ptr(crowded, 0);
    free_node_ptr(bare, 0);
}

// Every kind is freed without leaks or double frees (ASan/LeakSanitizer).
TEST_F(NodeStoreTest, FreeEveryKind)
{
    // Stack data for kinds whose nodes do not own their data (TEXT_LINES, PRINTERS, STATUS_TABLE);
    // freeing one of them must leave it alone.
    int foreign = 0;
    std::vector<NodePtr*> nodes = {
        create_node_ptr(EMPTY_NODE, nullptr, ""),
        create_node_ptr(MENU, create_menu_node("l", "t", "p", "h", "n", 3, nullptr), "m"),
        create_node_ptr(TEXT_LINES, &foreign, "help"),
        create_node_ptr(SCLIST, create_list_node("l", "d", "t", "h", 0, 2), "s"),
        create_node_ptr(DYNLIST, create_list_node("l", "d", "t", "h", 0, 1), "d"),
        create_node_ptr(STRING, create_string_node("t", "d", "t", "h", "n", "x", 0, "a", "b", 4,
                                                   "v()", "p"), "st"),
        create_node_ptr(NUMBER, create_number_node("t", "d", "t", "h", "n", 1, 0, 0, 9, "v()",
                                                   "p", 0), "nu"),
        create_message_node("msg", MESSAGE_ERROR, "text", "extra"),
        create_node_ptr(PDD, create_pdd_node(strdup("ps"), strdup("a,b"), strdup("3"),
                                             strdup("m"), strdup("e"), strdup("1"), strdup("2"),
                                             strdup("3"), 'a', 'b', 'c'), "ps"),
        create_node_ptr(DDD, create_ddd_node("net", "tcp"), "net"),
        create_node_ptr(TEXT_ROW, create_text_row("l", "t", "v"), "row"),
        create_node_ptr(PRINTERS, &foreign, "PRINTERS"),
        create_node_ptr(FUNCTION_ITEM, create_function_item("l", "f()", 1, 2, 3), "fn"),
        create_node_ptr(ARRAY_END, create_array_end_item("d", "n"), "end"),
        create_node_ptr(ARRAY_INDEX, create_array_index_item("d", "n", 4), "idx"),
        create_node_ptr(SCREEN_TIMEOUT, reinterpret_cast<void*>(intptr_t(77)), "SCREEN_TIMEOUT"),
        create_screen_state(nullptr, 0),
        create_led_state(nullptr, 1),
        create_node_ptr(STATUS_TABLE, &foreign, "NORMAL"),
    };
    // Fills one slot of the two-slot list so that its texts are copied and freed too.
    set_list_item(static_cast<ListNode*>(nodes[3]->data), 1, "a", "b", "c", "d", "e");
    auto* screen = static_cast<ScreenState*>(nodes[16]->data);
    screen->blink_off = strdup("off");
    screen->full = strdup("full");
    // Screen and LED states take names from their index: screen 0 is "SCREEN0", LED 1 is "LED1".
    EXPECT_STREQ(nodes[16]->name, "SCREEN0");
    EXPECT_STREQ(nodes[17]->name, "LED1");

    // Every kind copies without sharing an owned record.
    for (NodePtr* node : nodes) {
        // Each copy is freed at once while the original lives on; a shared record would be freed
        // twice.
        NodePtr* copy = copy_node_ptr(node);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->kind, node->kind);
        EXPECT_STREQ(copy->name, node->name);
        free_node_ptr(copy, 0);
    }
    // A printer owns its children; the status entries in its lists survive.
    PrinterNode* printer = alloc_printer_node();
    printer->host = create_host_record_from_address("10.0.0.1", 0x0100000a);
    printer->error_text = strdup("Paper jam");
    // The status node takes the printer; a stack entry is added to its primary list to show that
    // list entries are not freed with it.
    NodePtr* statusNode = create_status_node(printer);
    StatusEntry survivor = {};
    NodePtr entryNode = {const_cast<char*>("R1"), STATUS_ENTRY, &survivor};
    append_node_list(static_cast<StatusNode*>(statusNode->data)->primary, &entryNode);
    auto* panel = static_cast<PanelNode*>(alloc_memory(sizeof(PanelNode)));
    panel->text = strdup("READY");
    panel->attributes = reinterpret_cast<unsigned char*>(strdup("\x01\x02"));
    append_node_list(printer->children, create_node_ptr(PANEL, panel, "PANEL"));
    append_node_list(printer->children, create_full_gui_node(nullptr, 0));
    append_node_list(printer->children, create_screen_state(nullptr, 0));
    append_node_list(printer->children, create_led_state(nullptr, 0));
    append_node_list(printer->children,
                     create_node_ptr(SCREEN_TIMEOUT, reinterpret_cast<void*>(intptr_t(5)),
                                     "SCREEN_TIMEOUT"));
    // Reads down after the children are added; with this printer it is 1.
    EXPECT_EQ(static_cast<StatusNode*>(statusNode->data)->down, 1);
    nodes.push_back(create_node_ptr(PRINTER, printer, "printer"));

    for (NodePtr* node : nodes)
        free_node_ptr(node, 0);
    // survivor lives on the stack and is still intact after the printer is freed, so the status
    // lists were emptied without freeing their entries.
    EXPECT_EQ(survivor.priority, 0);  // still readable
}

// A deep copy of a menu tree resets every field to its default: the list to defaultItem 1, the
// string to "abc" with changed 0, and the nested number to 5 with text "5".
TEST_F(NodeStoreTest, CopiesStartFromTheDefaults)
{
    ListNode* list = create_list_node("l", "d", "t", "h", 1, 3);
    list->current = 2;
    list->previous = 0;
    set_list_item(list, 0, "a", "b", "c", "d", "e");
    StringNode* string = create_string_node("t", "d", "t", "h", nullptr, "abc", 0, nullptr,
                                            nullptr, 8, nullptr, nullptr);
    strcpy(string->current, "edited");
    string->changed = 1;
    NumberNode* number = create_number_node("t", "d", "t", "h", nullptr, 5, 0, 0, 99, nullptr,
                                            nullptr, 0);
    number->current = number->previous = 42;
    strcpy(number->value_text, "42");
    MenuNode* sub = create_menu_node("sub", "s", "p", "h", "n", 1, nullptr);
    set_menu_item(sub, 0, "num", NUMBER, number);
    MenuNode* top = create_menu_node("top", "t", "p", "h", "n", 3, nullptr);
    set_menu_item(top, 0, "list", SCLIST, list);
    set_menu_item(top, 1, "str", STRING, string);
    set_menu_item(top, 2, "sub", MENU, sub);

    NodePtr node = {const_cast<char*>("top"), MENU, top};
    NodePtr* copy = copy_node_ptr(&node);
    auto* m = static_cast<MenuNode*>(copy->data);
    EXPECT_NE(m, top);
    EXPECT_NE(m->label, top->label);
    auto* l = static_cast<ListNode*>(m->items[0].data);
    EXPECT_NE(l, list);
    EXPECT_EQ(l->current, 1);
    EXPECT_EQ(l->previous, 1);
    EXPECT_STREQ(l->items[0].next_ptr, "e");
    EXPECT_NE(l->items[0].next_ptr, list->items[0].next_ptr);
    auto* s = static_cast<StringNode*>(m->items[1].data);
    EXPECT_STREQ(s->current, "abc");
    EXPECT_EQ(s->changed, 0);
    auto* n = static_cast<NumberNode*>(static_cast<MenuNode*>(m->items[2].data)->items[0].data);
    EXPECT_NE(n, number);
    EXPECT_EQ(n->current, 5);
    EXPECT_EQ(n->previous, 5);
    EXPECT_STREQ(n->value_text, "5");
    // The copy and the original are freed separately, so they share no record.
    free_node_ptr(copy, 0);
    free_menu_node(top, 1);
}

TEST_F(NodeStoreTest, PairLists)
{
    // Appending to null starts a list; new keys go to the tail, which is why "c" ends up fourth.
    PairList* list = append_pair("a", "1", nullptr);
    list = append_pair(nullptr, "null key", list);
    list = append_pair("b", "2", list);
    // An existing key has its value replaced in place; a missing key is appended.
    list = set_pair_value("a", "one", list);
    list = set_pair_value("c", "3", list);
    EXPECT_STREQ(get_pair_value("a", list), "one");
    EXPECT_STREQ(list->next->next->next->key, "c");
    // A null key is a real key and matches a null lookup.
    EXPECT_STREQ(find_pair(nullptr, list)->value, "null key");
    EXPECT_EQ(find_pair("zz", list), nullptr);

    // The copy duplicates the key texts, so both lists are freed independently.
    PairList* copy = copy_pair_list(list);
    EXPECT_NE(copy->key, list->key);
    EXPECT_STREQ(copy->next->next->value, "2");

    // take_pair unlinks the node and returns its value for the caller to free; taking the head
    // moves the list to the null-key pair.
    char* value = take_pair("a", &list);  // the head
    EXPECT_STREQ(value, "one");
    free(value);
    EXPECT_EQ(list->key, nullptr);
    EXPECT_EQ(take_pair("zz", &list), nullptr);
    value = take_pair("b", &list);  // from the middle
    EXPECT_STREQ(value, "2");
    free(value);
    EXPECT_STREQ(list->next->key, "c");
    EXPECT_EQ(list->next->next, nullptr);
    // An empty list gives null and stays null.
    PairList* empty = nullptr;
    EXPECT_EQ(take_pair("a", &empty), nullptr);
    free_pair_list(list);
    free_pair_list(copy);
}

}  // namespace

#include "model/tag_values.h"

namespace {

TEST_F(NodeStoreTest, TagValuesFromTexts)
{
    // Tag names with their type codes, written over the front of the global table; only count is
    // saved and restored afterwards.
    struct Row {
        const char* name;
        uint8_t type;
    } rows[] = {{"name", 3},       {"printer_warranty_2", 4}, {"copies", 4}, {"port", 5},
                {"count", 8},      {"host", 9},               {"mode", 11},  {"element", 17},
                {"info", 1}};
    uint16_t saved = QvTagTable.count;
    for (unsigned i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // Clears every other field of the row before name and type are set.
        QvTagTable.rows[i] = TagDef{};
        QvTagTable.rows[i].name = const_cast<char*>(rows[i].name);
        QvTagTable.rows[i].type = rows[i].type;
    }
    QvTagTable.count = sizeof rows / sizeof rows[0];
    HostLookups none = {noHost, noName};
    set_host_lookups(&none);

    TagValue* list = create_tag_value("name", "Office", nullptr);
    EXPECT_STREQ(list->value.text.bytes(), "Office");
    TagValue* warranty = create_tag_value("printer_warranty_2", "2003", nullptr);
    EXPECT_EQ(warranty->value.byte, 7);
    // The leading blank is skipped and -1 is stored in a byte as 255.
    TagValue* copies = create_tag_value("copies", " -1", nullptr);
    EXPECT_EQ(copies->value.byte, 255);
    // A word keeps only the low 16 bits: 70000 becomes 4464.
    TagValue* port = create_tag_value("port", "70000", nullptr);
    EXPECT_EQ(port->value.word, 70000 & 0xFFFF);
    // A leading sign and trailing text are ignored.
    TagValue* count = create_tag_value("count", "+123456 pages", nullptr);
    EXPECT_EQ(count->value.dword, 123456u);
    TagValue* host = create_tag_value("host", "10.1.2.3", nullptr);
    EXPECT_EQ(host->value.ip[0], 10);
    EXPECT_EQ(host->value.ip[3], 3);
    TagValue* mode = create_tag_value("mode", "none", nullptr);
    EXPECT_EQ(mode->value.byte, 0);
    // For type 17 the value pointer carries an integer; 261 stored in a byte gives 5.
    TagValue* element = create_tag_value("element", reinterpret_cast<const char*>(uintptr_t(261)),
                                         nullptr);
    EXPECT_EQ(element->value.byte, 5);
    TagValue* info = create_tag_value("info", "x", nullptr);
    EXPECT_EQ(info->value.byte, 0);
    // A null value for a text tag yields a zero value.
    TagValue* nothing = create_tag_value("name", nullptr, nullptr);
    EXPECT_EQ(nothing->value.byte, 0);
    nothing->value.text = nullptr;
    // A name missing from the table gives no value.
    EXPECT_EQ(create_tag_value("missing", "1", nullptr), nullptr);

    for (TagValue* v : {warranty, copies, port, count, host, mode, element, info, nothing})
        list = append_tag_value_list(v, list);
    // Appending nothing to nothing is null; an item appended to a null list becomes the list.
    EXPECT_EQ(append_tag_value_list(nullptr, nullptr), nullptr);
    EXPECT_EQ(append_tag_value_list(copies, nullptr), copies);
    // The copy shares the original's text and next pointer, so it is released with free alone, not
    // as a list.
    TagValue* copy = copy_tag_value(list);
    EXPECT_EQ(copy->value.text.bytes(), list->value.text.bytes());  // shared, not copied
    EXPECT_EQ(copy->next, list->next);
    free(copy);
    free_tag_value_list(list);
    QvTagTable.count = saved;
}

}  // namespace
