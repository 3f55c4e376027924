// The node store: node kinds, the records held by nodes, node lists, the
// constructors with their checks, copy and free by kind. Every text in a
// record is an owned copy (the server's texts as OutsideChars); a NodeList
// never owns its nodes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/qvapi.h"
#include "model/memory.h"

// Records of the panel definitions, used here by reference only.
struct ScreenDef;
struct LedDef;

enum NodeKind : int {
    EMPTY_NODE = 0,
    MENU = 1,
    TEXT_LINES = 2,
    SCLIST = 3,
    DYNLIST = 4,
    STRING = 5,
    NUMBER = 6,
    MESSAGE = 7,
    PDD = 8,
    DDD = 9,
    TEXT_ROW = 10,
    PANEL = 11,
    STATUS = 12,
    PRINTERS = 13,
    PRINTER = 14,
    FULL_GUI = 15,
    FUNCTION_ITEM = 16,
    FONT_ENTRY = 17,
    PICTURE_ENTRY = 19,
    ARRAY_END = 20,
    ARRAY_INDEX = 21,
    SCREEN_TIMEOUT = 22,
    SCREEN = 23,
    LED = 24,
    STATUS_TABLE = 25,
    STATUS_ENTRY = 26,
    PICTURE_SIZE = 27,
    OUTPUT = 28,
};

// A named node: a separate allocation, or embedded in a MenuNode's items.
struct NodePtr {
    char* name;
    int kind;
    void* data;
};

struct NodeListIndex;

// A growable list of node references; last is -1 when empty. The index of
// its printer rows by number (model/node_index.h) is made on first use and
// kept by the operations below: change a list through them.
struct NodeList {
    int last;
    int capacity;
    NodePtr** items;
    NodeListIndex* index = nullptr;
};

struct MenuNode {  // kind 1
    char* label;
    char* prompt;
    char* help;
    char* next;
    int no_of_items;
    char* tag;
    NodePtr* items;  // no_of_items embedded nodes
};

struct ListItem {
    char* label;
    char* description;
    char* value;
    char* printer_code;
    char* next_ptr;
};

struct ListNode {  // kinds 3 and 4
    char* label;
    char* description;
    char* tag;
    char* help;
    int current;
    int previous;
    int defaultItem;
    int no_of_items;
    ListItem* items;
};

struct StringNode {  // kind 5
    char* title;
    char* description;
    char* tag;
    char* help;
    char* next;
    char* current;   // max_length + 1 bytes
    char* previous;  // max_length + 1 bytes
    char* default_string;
    int valid_type;
    char* includeCharSet;
    char* excludeCharSet;
    int max_length;
    char* validation;
    char* p_code;
    unsigned char changed;
};

struct NumberNode {  // kind 6
    char* title;
    char* description;
    char* next;
    char* tag;
    char* help;
    char* value_text;  // width + 1 bytes
    int current;
    int previous;
    int default_value;
    int decimal_places;
    int minimum;
    int maximum;
    char* validation;
    char* printer_code;
    int width;
    unsigned char changed;
    int number_type;
};

struct MessageNode {  // kind 7
    int kind;  // a MessageKind
    char* text;
    char* extra;
};

struct PddNode {  // kind 8
    char* tag;
    char* init_sequence;
    char* third;
    char* init_mode;
    char* end_string;
    int special1;
    int special2;
    int special3;
    char* string1;
    char* string2;
    char* string3;
};

struct DddNode {  // kind 9
    char* tag;
    char* transport;
};

struct TextRow {  // kind 10
    char* label;
    char* tag;
    char* value;
};

struct FunctionItem {  // kind 16; called with (second, first, third)
    char* label;
    char* function;
    int first;
    int second;
    int third;
};

struct ArrayIndexItem {  // kind 21
    char* description;
    char* name;
    int index;
};

struct ArrayEndItem {  // kind 20
    char* description;
    char* name;
};

// A resolved host, in the shape of a resolver host entry.
struct HostRecord {
    OutsideChars h_name;  // as typed or as the name service gave it
    char** h_aliases;  // always null
    int h_addrtype;    // 2 (IPv4)
    int h_length;      // 4
    char** h_addr_list;  // [5-byte buffer, null]
};

struct PrinterInfo {
    AdapterAddress address;  // kind 1 (with a port character) or 3
    OutsideChars name;
    OutsideChars model_name;
    OutsideChars read_community;
    OutsideChars write_community;
    uint16_t model_class;
    uint16_t server_type;
    uint16_t features;
};

struct PrinterNode {  // kind 14
    uint32_t number;
    int request_state;  // 0 none, 1 entry requested, 2 add requested
    int retries;        // requests sent again after time-outs since the last answer
    HostRecord* host;
    PrinterInfo* info;
    OutsideChars error_text;
    void* lock_entry;    // kept by the X front end
    void* panel_button;  // kept by the X front end
    NodeList* children;  // owned with its nodes
};

struct PanelNode {  // kind 11
    int rows;
    int columns;
    OutsideChars text;  // the print server's panel, text_length bytes
    unsigned char* attributes;
    void* open_on_screen;
    void* window_word;
    void* in_graphical_window;
    unsigned char blink_phase;
    unsigned char dirty;
    unsigned char registered;
    uint16_t printer_type;
    int text_length;
    int attribute_length;
    int lock_state;
};

struct StatusEntry {  // kind 26
    char* key;
    OutsideChars text1;  // a status table's texts, or a printer's alert description
    OutsideChars text2;
    unsigned char error_flag;
    unsigned char flag;
    int priority;
    int id;
};

struct StatusNode {  // kind 12
    NodeList* primary;        // entries not owned
    NodeList* informational;  // entries not owned
    StatusEntry* shown;
    void* words[6];  // the X front end's extended-status window
    int pending;
    int word;
    unsigned char down;
    unsigned char refresh_requested;
    unsigned char changed;
    unsigned char registered;
    unsigned char alert_text;
};

// Deep copy of the printer's general information (PrinterConfig lists).
struct ConfigInput {
    unsigned char bytes[5];  // [0] kind, [1] input id, [2] number, [3] media size, [4] last byte
    uint16_t capacity;
    OutsideChars name;
};
struct ConfigOutput {
    uint8_t number;
    uint16_t capacity;
    OutsideChars name;
};
struct ConfigSupply {
    uint8_t number;
    uint8_t second;
    OutsideChars text;
};
struct ConfigHead {
    uint8_t id;
    uint8_t location;
    OutsideChars description;
};

constexpr int CONFIG_MAX_INPUTS = 32;
constexpr int CONFIG_MAX_OUTPUTS = 16;
constexpr int CONFIG_MAX_OPTIONS = 16;
constexpr int CONFIG_MAX_SUPPLIES = 32;
constexpr int CONFIG_MAX_HEADS = 8;

struct ConfigInputList { uint8_t count; ConfigInput* items[CONFIG_MAX_INPUTS]; };
struct ConfigOutputList { uint8_t count; ConfigOutput* items[CONFIG_MAX_OUTPUTS]; };
struct ConfigOptionList { uint8_t count; OutsideChars items[CONFIG_MAX_OPTIONS]; };
struct ConfigSupplyList { uint8_t count; ConfigSupply* items[CONFIG_MAX_SUPPLIES]; };
struct ConfigHeadList { uint8_t count; ConfigHead* items[CONFIG_MAX_HEADS]; };

struct PrinterConfig {
    uint8_t colour;
    uint8_t duplex;
    uint8_t spare1;
    uint8_t spare2;
    uint32_t memory;
    OutsideChars name;
    OutsideChars npa_revision;
    OutsideChars serial_number;
    ConfigInputList* inputs;
    ConfigOutputList* outputs;
    ConfigOptionList* options;
    ConfigSupplyList* supplies;
    ConfigHeadList* heads;
};

struct FullGuiNode {  // kind 15
    void* board;
    void* icon_window;
    void* tiled_board;
    PrinterConfig* config;  // owned
    NodeList* pictures;     // list owned, nodes not
    int current_page;
};

struct ScreenState {  // kind 23
    const ScreenDef* def;
    char* blink_off;
    char* full;
};

struct LedState {  // kind 24
    const LedDef* def;
    unsigned char blink;
};

// ---- nodes and node lists --------------------------------------------------
NodePtr* create_node_ptr(int kind, void* data, const char* name);
NodeList* create_node_list(int n);
int append_node_list(NodeList* list, NodePtr* node);
// Makes room for n rows at least (a list about to take many at once grows
// once instead of ten rows at a time); 0, or -1 when it cannot grow.
int reserve_node_list(NodeList* list, int n);
NodePtr* pop_node_list(NodeList* list);
void remove_node_by_data(NodeList* list, const void* record);
NodePtr* remove_printer_by_id(NodeList* list, uint32_t number);
// First node of the list with exactly that name (or its record); null for
// a null list or name.
NodePtr* find_named_node(NodeList* list, const char* name);
void* find_named_data(NodeList* list, const char* name);

// ---- menu items ------------------------------------------------------------
MenuNode* create_menu_node(const char* label, const char* tag, const char* prompt,
                           const char* help, const char* next, int count,
                           NodePtr** children);
void set_menu_item(MenuNode* menu, int i, const char* name, int kind, void* record);
int put_menu_item(MenuNode* menu, int last, const NodePtr* node);
NodePtr* detach_menu_item(MenuNode* menu, int i);

// ---- record constructors ---------------------------------------------------
ListNode* create_list_node(const char* label, const char* description, const char* tag,
                           const char* help, int defaultItem, int count);
ListNode* create_list_record(const char* label, const char* description, const char* help,
                             int defaultItem, int count, ListItem** items);
void set_list_item(ListNode* list, int i, const char* label, const char* description,
                   const char* value, const char* printer_code, const char* next_ptr);
ListItem* create_list_item(const char* label, const char* description, const char* value,
                           const char* printer_code, const char* next_ptr);
StringNode* create_string_node(const char* title, const char* description, const char* tag,
                               const char* help, const char* next, const char* default_string,
                               int valid_type, const char* includeCharSet,
                               const char* excludeCharSet, int max_length,
                               const char* validation, const char* p_code);
NumberNode* create_number_node(const char* title, const char* description, const char* tag,
                               const char* help, const char* next, int default_value,
                               int decimal_places, int minimum, int maximum,
                               const char* validation, const char* printer_code,
                               int number_type);
NodePtr* create_message_node(const char* name, int kind, const char* text, const char* extra);
// Takes over its eight texts (they must come from the heap).
PddNode* create_pdd_node(char* tag, char* init_sequence, char* third, char* init_mode,
                         char* end_string, char* string1, char* string2, char* string3,
                         int special1, int special2, int special3);
DddNode* create_ddd_node(const char* tag, const char* transport);
TextRow* create_text_row(const char* label, const char* tag, const char* value);
FunctionItem* create_function_item(const char* label, const char* function, int first,
                                   int second, int third);
ArrayIndexItem* create_array_index_item(const char* description, const char* name, int index);
ArrayEndItem* create_array_end_item(const char* description, const char* name);

PrinterNode* alloc_printer_node();
PrinterNode* create_printer_node_from_info(const PrinterInfo* info, uint32_t number);
// The same, named by its dotted address without asking the resolver (the
// loaded list's names come later, name_loaded_printers).
PrinterNode* create_unnamed_printer_node(const PrinterInfo* info, uint32_t number);
PrinterNode* create_printer_node(HostRecord* host, uint32_t number, unsigned char port);
HostRecord* create_host_record(const char* text);
HostRecord* create_host_record_from_address(const char* text, uint32_t address);
// A host record's name as it came, "" for none or no record: for comparing,
// copying and requests, never for showing.
const char* host_record_name_bytes(const HostRecord* host);
NodePtr* create_status_node(PrinterNode* printer);
NodePtr* create_full_gui_node(const PrinterGeneralInfo* configuration, int multi_port);
NodePtr* create_screen_state(const ScreenDef* definition, int i);
NodePtr* create_led_state(const LedDef* definition, int i);

// ---- copies ------------------------------------------------------------------
NodePtr* copy_node_ptr(const NodePtr* node);
MenuNode* copy_menu_node(const MenuNode* menu);
ListNode* copy_list_node(const ListNode* list);
StringNode* copy_string_node(const StringNode* node);
NumberNode* copy_number_node(const NumberNode* node);
TextRow* copy_text_row(const TextRow* row);
PddNode* copy_pdd_node(const PddNode* node);
DddNode* copy_ddd_node(const DddNode* node);
void copy_address(AdapterAddress* target, const AdapterAddress* source);
int copy_host_record(HostRecord* target, const struct hostent* entry);
void refresh_full_gui_config(const PrinterGeneralInfo* configuration, FullGuiNode* record,
                             int multi_port);

// ---- frees (all accept null) -------------------------------------------------
void free_node_ptr(NodePtr* node, int embedded);
void free_menu_node(MenuNode* menu, int deep);
void free_node_list(NodeList* list);
void free_list_node(ListNode* list);
void free_list_item(ListItem* item);
// The texts of an item, not the item (an element of a ListNode's array).
void free_list_item_texts(ListItem* item);
void free_string_node(StringNode* node);
void free_number_node(NumberNode* node);
void free_message_node(MessageNode* node);
void free_pdd_node(PddNode* node);
void free_ddd_node(DddNode* node);
void free_text_row(TextRow* row);
void free_function_item(FunctionItem* item);
void free_array_index_item(ArrayIndexItem* item);
void free_array_end_item(ArrayEndItem* item);
void free_screen_state(ScreenState* state);
void free_led_state(LedState* state);
void free_printer_node(PrinterNode* printer);
void free_printer_info(PrinterInfo* info);
void free_host_record(HostRecord* record);
void free_panel_node(PanelNode* panel);
void free_status_node(StatusNode* status);
void free_full_gui_node(FullGuiNode* record);
void free_printer_config(PrinterConfig* configuration);
// Copies a printer entry of the server into a printer's info.
void copy_printer_info(PrinterInfo* target, const PrinterEntry* source);
