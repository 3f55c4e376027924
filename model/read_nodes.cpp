// Loader of the binary definition databases (.b files).
//
// A database is a sequence of blocks up to the end of the file; integers are
// 32-bit signed little-endian.
//
//   offset  size                field
//   0       4                   type: 1 STRING, 2 SCLIST, 3 NUMBER, 4 MENU,
//                               5 list item, 6 DDD, 7 PDD
//   4       4                   total_strings_len (bytes of the string area)
//   8       4                   no_of_strings
//   12      total_strings_len   the strings, each followed by "$$$"
//   ...     4 each              the type's integers
//
//   type  strings (in order)                                  integers
//   1     title tag description help next default exclude    valid type,
//         include validation p_code                          maximum length
//   2     label tag description help                         defaultItem,
//                                                            no_of_items;
//         then no_of_items list-item blocks (type 5: label description value
//         printer_code next_ptr, no integers)
//   3     title tag description help next printer_code       default, decimal
//         validation                                         places, minimum,
//                                                            maximum, number type
//   4     label tag prompt help next                         no_of_items; then
//         an item-name part without type word: total, count and the names of
//         the items, each the tag of an earlier block
//   6     tag transport                                      -
//   7     tag init_sequence third init_mode end_string       special char 1..3
//         string1 string2 string3
//
// A block that cannot be used is dropped and reading goes on after it;
// unknown type words are skipped four bytes at a time. Every count, length
// and index is checked against the limits and the data actually present.
#include "model/read_nodes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/trace.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/system_files.h"

namespace {

constexpr int MAX_FIELD_LENGTH = 65535;       // longest text field a database may define
constexpr long MAX_FILE_SIZE = 16L << 20;     // a database is read whole into memory

// Loader state: one load at a time.
FILE* dbFile = nullptr;
long dbSize = 0;
NodePtr* node_list[DDB_MAX_NODES];
int nodeCount = 0;
bool tooManyNodes = false;

bool tracing()
{
    return (DebugLevel & 0x04) != 0;
}

long remaining()
{
    long at = ftell(dbFile);
    return at < 0 ? 0 : dbSize - at;
}

void refuse(const char* what)
{
    fprintf(stderr, "read_nodes: block at offset %ld refused: %s\n", ftell(dbFile), what);
}

// Strings of one string part; owns them until taken.
struct Strings {
    char* at[DDB_MAX_STRINGS] = {};
    int count = 0;
    ~Strings() { clear_string_array(at, count, DDB_MAX_STRINGS); }
    char* take(int i)
    {
        char* s = at[i];
        at[i] = nullptr;
        return s;
    }
};

// Reads a string part (header and area) and takes `want` strings from it.
int readStringPart(Strings& strings, int want)
{
    int total = 0, declared = 0;
    if (read_int(dbFile, &total) != 0 || read_int(dbFile, &declared) != 0)
        return -1;
    if (tracing()) {
        model_trace("current seek pointer = %ld\n", ftell(dbFile));
        model_trace("no_of_strings = %d\n", declared);
        model_trace("total_strings_len = %d\n", total);
    }
    if (total < 0 || total > remaining()) {
        refuse("string area runs past the end of the file");
        return -1;
    }
    std::string area(size_t(total), '\0');
    if (total > 0 && fread(&area[0], 1, size_t(total), dbFile) != size_t(total))
        return -1;
    if (want > DDB_MAX_STRINGS || declared > DDB_MAX_STRINGS) {
        refuse("more than 100 strings in one block");
        return -1;
    }
    size_t from = 0;
    for (int i = 0; i < want; ++i) {
        size_t end = area.find("$$$", from);
        if (end == std::string::npos) {
            refuse("string area shorter than its count");
            return -1;
        }
        std::string text = area.substr(from, end - from);
        strings.at[i] = strdup(text.c_str());
        strings.count = i + 1;
        from = end + 3;
    }
    return 0;
}

int appendNode(int kind, void* record, const char* name)
{
    if (nodeCount >= DDB_MAX_NODES) {
        tooManyNodes = true;
        return -1;
    }
    NodePtr* node = create_node_ptr(kind, record, name);
    if (!node)
        return -1;
    node_list[nodeCount++] = node;
    return 0;
}

NodePtr* find_read_node(const char* name)
{
    for (int i = 0; i < DDB_MAX_NODES && node_list[i]; ++i) {
        if (tracing())
            model_trace("node_list[%d] = %s\n", i, node_list[i]->name);
        if (name && node_list[i]->name && strcmp(node_list[i]->name, name) == 0)
            return node_list[i];
    }
    return nullptr;
}

int read_string_node()
{
    if (tracing())
        model_trace("read_nodes: read_string_node()\n");
    Strings s;
    int valid_type = 0, max_length = 0;
    if (readStringPart(s, 10) != 0 || read_int(dbFile, &valid_type) != 0 ||
        read_int(dbFile, &max_length) != 0)
        return -1;
    if (max_length > MAX_FIELD_LENGTH || max_length < 0) {
        refuse("maximum length of a field out of bounds");
        return -1;
    }
    // title tag description help next default exclude include validation p_code
    StringNode* node = create_string_node(s.at[0], s.at[2], s.at[1], s.at[3], s.at[4], s.at[5],
                                          valid_type, s.at[7], s.at[6], max_length, s.at[8],
                                          s.at[9]);
    if (!node)
        return -1;
    if (appendNode(STRING, node, node->tag) != 0) {
        free_string_node(node);
        return -1;
    }
    return 0;
}

int read_number_node()
{
    if (tracing())
        model_trace("read_nodes: read_number_node()\n");
    Strings s;
    int v[5];
    if (readStringPart(s, 7) != 0)
        return -1;
    for (int& x : v)
        if (read_int(dbFile, &x) != 0)
            return -1;
    // title tag description help next printer_code validation
    NumberNode* node = create_number_node(s.at[0], s.at[2], s.at[1], s.at[3], s.at[4], v[0], v[1],
                                          v[2], v[3], s.at[6], s.at[5], v[4]);
    if (!node)
        return -1;
    if (appendNode(NUMBER, node, node->tag) != 0) {
        free_number_node(node);
        return -1;
    }
    return 0;
}

int read_list_struct(ListNode* list, int i)
{
    if (tracing())
        model_trace("read_nodes: read_list_struct()\n");
    int type = 0;
    if (read_int(dbFile, &type) != 0 || type != DDB_LIST_ITEM)
        return -1;
    Strings s;
    if (readStringPart(s, 5) != 0)
        return -1;
    set_list_item(list, i, s.at[0], s.at[1], s.at[2], s.at[3], s.at[4]);
    return 0;
}

int read_list_node()
{
    if (tracing())
        model_trace("read_nodes: read_list_node()\n");
    Strings s;
    int defaultItem = 0, count = 0;
    if (readStringPart(s, 4) != 0 || read_int(dbFile, &defaultItem) != 0 ||
        read_int(dbFile, &count) != 0)
        return -1;
    if (count > DDB_MAX_STRINGS || count < 0) {
        refuse("more than 100 items in a list");
        return -1;
    }
    if (count > 0 && (defaultItem < 0 || defaultItem >= count)) {
        refuse("default item outside the list");
        return -1;
    }
    // label tag description help
    ListNode* list = create_list_node(s.at[0], s.at[2], s.at[1], s.at[3], defaultItem, count);
    if (!list)
        return -1;
    for (int i = 0; i < count; ++i)
        if (read_list_struct(list, i) != 0) {
            free_list_node(list);
            return -1;
        }
    if (appendNode(SCLIST, list, list->tag) != 0) {
        free_list_node(list);
        return -1;
    }
    return 0;
}

// Frees a menu whose items share their records with other nodes.
void dropMenuShell(MenuNode* menu)
{
    if (!menu)
        return;
    for (int i = 0; i < menu->no_of_items; ++i) {
        menu->items[i].data = nullptr;
        menu->items[i].kind = EMPTY_NODE;
    }
    free_menu_node(menu, 1);
}

int read_menu_node()
{
    if (tracing())
        model_trace("read_nodes: read_menu_node()\n");
    Strings s;
    int count = 0;
    if (readStringPart(s, 5) != 0 || read_int(dbFile, &count) != 0)
        return -1;
    Strings names;
    if (readStringPart(names, count < 0 || count > DDB_MAX_STRINGS ? 0 : count) != 0)
        return -1;
    if (count > DDB_MAX_STRINGS || count < 0) {
        refuse("more than 100 items in a menu");
        return -1;
    }
    // label tag prompt help next
    MenuNode* menu = create_menu_node(s.at[0], s.at[1], s.at[2], s.at[3], s.at[4], count, nullptr);
    if (!menu)
        return -1;
    for (int i = 0; i < count; ++i) {
        NodePtr* found = find_read_node(names.at[i]);
        if (!found) {
            dropMenuShell(menu);
            return -1;
        }
        if (tracing())
            model_trace("Found a match\n");
        set_menu_item(menu, i, found->name, found->kind, found->data);
    }
    if (tracing())
        print_menu_node(menu, 1);
    if (appendNode(MENU, menu, menu->tag) != 0) {
        dropMenuShell(menu);
        return -1;
    }
    return 0;
}

int read_ddd_node()
{
    if (tracing())
        model_trace("read_nodes: read_ddd_node()\n");
    Strings s;
    if (readStringPart(s, 2) != 0)
        return -1;
    DddNode* node = create_ddd_node(s.at[0], s.at[1]);
    if (!node)
        return -1;
    if (appendNode(DDD, node, node->tag) != 0) {
        free_ddd_node(node);
        return -1;
    }
    return 0;
}

int read_pdd_node()
{
    if (tracing())
        model_trace("read_nodes: read_pdd_node()\n");
    Strings s;
    int special[3];
    if (readStringPart(s, 8) != 0)
        return -1;
    for (int& x : special)
        if (read_int(dbFile, &x) != 0)
            return -1;
    PddNode* node = create_pdd_node(s.take(0), s.take(1), s.take(2), s.take(3), s.take(4),
                                    s.take(5), s.take(6), s.take(7), special[0], special[1],
                                    special[2]);
    if (!node)
        return -1;
    if (appendNode(PDD, node, node->tag) != 0) {
        free_pdd_node(node);
        return -1;
    }
    return 0;
}

int read_node_ptr()
{
    if (tracing())
        model_trace("read_nodes: read_node_ptr()\n");
    unsigned char word[4];
    if (fread(word, 1, 4, dbFile) != 4)
        return -1;
    int type = int(uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 |
                   uint32_t(word[3]) << 24);
    static const char* const names[] = {nullptr,  "STRING", "SCLIST", "NUMBER",
                                        "MENU",   nullptr,  "DDD",    "PDD"};
    if (tracing() && type >= 1 && type <= 7 && names[type])
        model_trace("\tNode type = %s\n", names[type]);
    switch (type) {
    case DDB_STRING: read_string_node(); break;
    case DDB_SCLIST: read_list_node(); break;
    case DDB_NUMBER: read_number_node(); break;
    case DDB_MENU: read_menu_node(); break;
    case DDB_DDD: read_ddd_node(); break;
    case DDB_PDD: read_pdd_node(); break;
    default: break;  // a stray list item or an unknown word: the next word is a type word
    }
    return tooManyNodes ? -1 : 0;
}

void resetLoader()
{
    nodeCount = 0;
    tooManyNodes = false;
    for (NodePtr*& slot : node_list)
        slot = nullptr;
}

void dropReadNodes()
{
    // Menus share the other nodes' records: release menu shells first.
    for (int i = 0; i < nodeCount; ++i)
        if (node_list[i]->kind == MENU) {
            dropMenuShell(static_cast<MenuNode*>(node_list[i]->data));
            node_list[i]->data = nullptr;
        }
    for (int i = 0; i < nodeCount; ++i)
        free_node_ptr(node_list[i], 0);
    resetLoader();
}

// Loads a database held in memory; name is used in messages.
NodePtr* loadBuffer(const unsigned char* data, size_t size, const char* name)
{
    resetLoader();
    if (size == 0)
        return nullptr;
    dbFile = fmemopen(const_cast<unsigned char*>(data), size, "rb");
    if (!dbFile)
        return nullptr;
    dbSize = long(size);
    while (read_node_ptr() != -1) {
    }
    fclose(dbFile);
    dbFile = nullptr;
    if (tooManyNodes) {
        std::string shown = OutsideText(name).terminal().str();
        fprintf(stderr, "ERROR !! \n");
        fprintf(stderr, "An error has occurred while trying to read : %s\n", shown.c_str());
        fprintf(stderr, "More than %d nodes in [ %s ].\n", DDB_MAX_NODES, shown.c_str());
        dropReadNodes();
        return nullptr;
    }
    MenuNode* top = create_menu_node("wow", "we", "did", "it!", "Really?", nodeCount, node_list);
    if (!top) {
        dropReadNodes();
        return nullptr;
    }
    resetLoader();
    NodePtr* node = create_node_ptr(MENU, top, "The Top Menu");
    if (!node)
        free_node_file_menu(top);
    return node;
}

}  // namespace

void free_node_file_menu(MenuNode* top)
{
    if (!top)
        return;
    for (int i = 0; i < top->no_of_items; ++i)
        if (top->items[i].kind == MENU) {
            dropMenuShell(static_cast<MenuNode*>(top->items[i].data));
            top->items[i].data = nullptr;
        }
    free_menu_node(top, 0);
}

void free_node_file(NodePtr* top)
{
    if (!top)
        return;
    if (top->kind == MENU)
        free_node_file_menu(static_cast<MenuNode*>(top->data));
    free(top->name);
    free_memory(top);
}

NodePtr* read_node_file(const char* path)
{
    std::string data;
    SystemFile r = path ? ReadSystemFile(path, MAX_FILE_SIZE, data) : SYSTEM_FILE_MISSING;
    if (r == SYSTEM_FILE_OK)
        return loadBuffer(reinterpret_cast<const unsigned char*>(data.data()), data.size(), path);
    // The path as a terminal shows it: a name may hold any byte.
    std::string shown = OutsideText(path ? path : "").terminal().str();
    fprintf(stderr, "ERROR !! \n");
    fprintf(stderr, "An error has occurred while trying to read : %s\n", shown.c_str());
    if (r == SYSTEM_FILE_REFUSED && LastPathRefusal().fault == PathFault::TooLarge) {
        fprintf(stderr, "[ %s ] is larger than %ld bytes.\n", shown.c_str(), MAX_FILE_SIZE);
        return nullptr;
    }
    if (r == SYSTEM_FILE_REFUSED)
        ShowPathRefused(MESSAGE_ERROR, "RNF");
    fprintf(stderr, "Can't open [ %s ] for reading.\n", shown.c_str());
    return nullptr;
}

int read_int(FILE* file, int* value)
{
    unsigned char b[4];
    size_t got = file ? fread(b, 1, 4, file) : 0;
    if (got != 4) {
        fprintf(stderr, "manage_binary: read_int(): \nread failed on:  %d", int(got));
        return -1;
    }
    *value = int(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return 0;
}

char* cut_block_string(char* text)
{
    char* mark = text ? strstr(text, "$$$") : nullptr;
    if (!mark)
        return nullptr;
    *mark = '\0';
    return text;
}

void clear_string_array(char** strings, int n, int size)
{
    if (!strings)
        return;
    for (int i = 0; i < n && i < size; ++i)
        free(strings[i]);
    for (int i = 0; i < size; ++i)
        strings[i] = nullptr;
}
