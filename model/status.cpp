// Status tables of status.def and the interpretation of status reports.
//
// status.def (GenGui lines, in threes until a definition line "LAST"):
//   "KEY ID PRIORITY FLAG ERROR"   definition line, "%s %d %d %d %d"
//   "text 1"                       shown as the printer's status
//   "text 2"                       listed in the extended-status window
// A text that is a message reference ("MSG#" and 2 to 4 digits) stands for
// that message. The general table "NORMAL" comes from the pixmap directory,
// the table "Printer#<type id>" from the printer type's directory.
#include "model/status.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "client/status_report.h"
#include "model/gengui.h"
#include "model/picture_keys.h"
#include "model/status_index.h"
#include "model/trace.h"
#include "runtime/nls.h"

// Supply levels per printer number, supply index and field, each cell a terminated text of at most
// SUPPLY_TEXT bytes; only store_supply_levels writes them, putting in either a value from a report
// or "Not Available".
char SupplyLevels[SUPPLY_PRINTERS][SUPPLY_INDEXES][SUPPLY_FIELDS][SUPPLY_TEXT];

namespace {

// The table nodes (kind STATUS_TABLE), each with a NodeList of entry nodes as its data; created by
// tableList, filled by load_status_tables and freed with every entry by reset_status_tables.
NodeList* tables = nullptr;
// Set once the tables were read: they are read when status is first needed.
bool tablesLoaded = false;
// Work lists for sort_status_list. They are kept between calls so that each sort needs no new
// lists, and they are emptied after every sort; they never own the nodes they hold.
NodeList* scratchErrors = nullptr;
NodeList* scratchOthers = nullptr;
// How many entries each class has had generated. The count is appended to the class prefix, so the
// first two critical entries are named "UNKNOWN_CRI0" and "UNKNOWN_CRI1"; reset_status_tables sets
// the counts back to zero.
int generatedCounters[4] = {0, 0, 0, 0};  // other, critical, warning, default
// Entries made for alerts that no table knows: one per severity class and
// description, and no more than this many in all.
constexpr int kMaxGeneratedEntries = 256;
// Indexed by generatedClass's result; the prefixes must stay equal to the ones in the kinds table
// of add_esc_statuses, or findGeneratedEntry will not find entries made there.
const char* const kGeneratedPrefixes[4] = {"UNKNOWN_OTH", "UNKNOWN_CRI", "UNKNOWN_WRN",
                                           "UNKNOWN_DEFULT"};

// Severity 1 maps to class 0, 3 to 1 and 4 to 2; every other value, such as 0, 2 or 5, falls into
// class 3.
int generatedClass(unsigned severity)
{
    return severity == 1 ? 0 : severity == 3 ? 1 : severity == 4 ? 2 : 3;
}

// The number of generated entries of all classes together, compared with kMaxGeneratedEntries
// before a new one is made.
int generatedTotal()
{
    return generatedCounters[0] + generatedCounters[1] + generatedCounters[2] +
           generatedCounters[3];
}

// Trace output to stdout is on exactly when IsNoCache returns nonzero.
bool developerTraces()
{
    return IsNoCache() != 0;
}

// Clears a list's slots and marks it empty without freeing any node, because status lists point at
// nodes that the tables own. A null list is ignored.
void emptyList(NodeList* list)
{
    if (!list)
        return;
    for (int i = 0; i <= list->last; ++i)
        list->items[i] = nullptr;
    list->last = -1;
}


// Frees an entry's key, both texts and the entry, then the node's name and the node. A node
// without an entry still has its name and itself freed.
void freeEntryNode(NodePtr* node)
{
    if (!node)
        return;
    StatusEntry* entry = static_cast<StatusEntry*>(node->data);
    if (entry) {
        free(entry->key);
        free(entry->text1.bytes());
        free(entry->text2.bytes());
        free_memory(entry);
    }
    free(node->name);
    free_memory(node);
}

// Frees a table node with its entries.
void freeTable(NodePtr* table)
{
    // The entry list may be null; in that case only the list call, the name and the node remain to
    // be freed.
    NodeList* entries = static_cast<NodeList*>(table->data);
    for (int j = 0; entries && j <= entries->last; ++j)
        freeEntryNode(entries->items[j]);
    free_node_list(entries);
    free(table->name);
    free_memory(table);
}

// Appends a new empty table of that name to all; its entry list, or null
// when it could not be made.
NodeList* addTable(NodeList* all, const char* name)
{
    NodeList* entries = create_node_list(10);
    if (!entries)
        return nullptr;
    NodePtr* node = create_node_ptr(STATUS_TABLE, entries, name);
    if (!node) {
        free_node_list(entries);
        return nullptr;
    }
    // If the append fails, the new node and its empty list are freed again and the caller gets
    // null.
    if (append_node_list(all, node) != 0) {
        freeTable(node);
        return nullptr;
    }
    return entries;
}

NodeList* tableEntries(const char* name)
{
    // This goes through status_tables, so the first lookup reads the status.def files.
    NodePtr* table = find_status_named(status_tables(), name);
    return table ? static_cast<NodeList*>(table->data) : nullptr;
}

// The list of tables, made empty on first use; not read yet.
NodeList* tableList()
{
    // The list is created on first use only; if creating it fails, the result is null and every
    // caller checks for that.
    if (!tables)
        tables = create_node_list(10);
    return tables;
}

// The entry made earlier for an unknown alert of that severity class and
// description, or null.
NodePtr* findGeneratedEntry(unsigned severity, const char* description)
{
    // Only "NORMAL" is searched. A match needs the class prefix, then a digit, and a text1 equal
    // to the description: with severity 3 and "Paper jam", a node "UNKNOWN_CRI0" whose text1 is
    // "Paper jam" matches.
    NodeList* normal = tableEntries("NORMAL");
    const char* prefix = kGeneratedPrefixes[generatedClass(severity)];
    size_t n = strlen(prefix);
    for (int i = 0; normal && i <= normal->last; ++i) {
        NodePtr* node = normal->items[i];
        const StatusEntry* e = static_cast<const StatusEntry*>(node->data);
        if (node->name && strncmp(node->name, prefix, n) == 0 && node->name[n] >= '0' &&
            node->name[n] <= '9' && e && e->text1.bytes() &&
            strcmp(e->text1.bytes(), description) == 0)
            return node;
    }
    return nullptr;
}

char* resolvedCopy(const char* text)
{
    // A null text is copied as an empty one. A failed copy gives null; otherwise the result is
    // whatever NLSResolve returns for the copy with argument 1.
    char* copy = dup_string(text ? text : "");
    return copy ? NLSResolve(copy, 1) : nullptr;
}

// The printer's name or host name for the traces, in its terminal form.
std::string printerLabel(const PrinterNode* printer)
{
    // The configured name wins when it is not empty; otherwise the host's h_name is used, and null
    // when there is no host.
    if (printer->info && !printer->info->name.empty())
        return OutsideText(printer->info->name).terminal().str();
    return OutsideText(printer->host ? printer->host->h_name : nullptr).terminal().str();
}

// The key and the four numbers of a definition line, as sscanf reads them
// with "%263s %d %d %d %d" (the line is read for every status entry).
bool readDefinition(const char* text, char* key, int* id, int* priority, int* flag, int* error)
{
    // Skips leading blanks and takes the next run of non-blank characters as the key. Then strtol
    // reads four integers, each of which may have blanks before it. "PAPER_OUT 12 300 1 1" gives
    // key PAPER_OUT, id 12, priority 300, flag 1 and error 1.
    const char* blanks = " \t\n\v\f\r";
    const char* p = text + strspn(text, blanks);
    size_t n = strcspn(p, blanks);
    // A blank or empty line has no key. A key over 263 bytes would not fit the 264-byte buffer of
    // the caller.
    if (n == 0 || n > 263)
        return false;
    memcpy(key, p, n);
    key[n] = '\0';
    p += n;
    for (int* number : {id, priority, flag, error}) {
        char* end = nullptr;
        long value = strtol(p, &end, 10);
        // strtol consumed nothing, so a number is missing; "KEY 1 2 3" fails on the fourth read.
        if (end == p)
            return false;
        *number = int(value);
        p = end;
    }
    return true;
}

}  // namespace

NodeList* status_tables()
{
    // The tables are loaded on the first call only; reset_status_tables makes the next call load
    // them again.
    if (!tablesLoaded)
        load_status_tables();
    return tableList();
}

NodePtr* parse_status_entry(const char* definition, const char* text1, const char* text2)
{
    char key[264];
    int id = 0, priority = 0, flag = 0, error = 0;
    // The key length is measured before any copy, so a definition whose key is longer than 263
    // characters is rejected instead of overflowing key.
    size_t keyLength = definition ? strcspn(definition + strspn(definition, " \t\n"), " \t\n") : 0;
    if (!definition || keyLength > 263 ||
        !readDefinition(definition, key, &id, &priority, &flag, &error)) {
        if (DebugLevel)
            printf("Not enough parameters in file %s at line %d\n", __FILE__, __LINE__);
        return nullptr;
    }
    StatusEntry* entry = static_cast<StatusEntry*>(alloc_memory(sizeof(StatusEntry)));
    if (!entry) {
        if (DebugLevel)
            printf("Malloc failed in file %s at line %d\n", __FILE__, __LINE__);
        return nullptr;
    }
    entry->key = dup_string(key);
    entry->text1 = resolvedCopy(text1);
    entry->text2 = resolvedCopy(text2);
    entry->id = id;
    entry->priority = priority;
    // Flag and error are kept modulo 256 by the cast: an error of 300 in the file becomes 44.
    entry->flag = static_cast<unsigned char>(flag);
    entry->error_flag = static_cast<unsigned char>(error);
    NodePtr* node = create_node_ptr(STATUS_ENTRY, entry, key);
    // A failed allocation anywhere gives null. If the node exists, freeEntryNode also frees the
    // entry through it; otherwise the entry's parts are freed directly.
    if (!node || !entry->key || !entry->text1.bytes() || !entry->text2.bytes()) {
        if (DebugLevel)
            printf("Malloc failed in file %s at line %d\n", __FILE__, __LINE__);
        if (node)
            freeEntryNode(node);
        else {
            free(entry->key);
            free(entry->text1.bytes());
            free(entry->text2.bytes());
            free_memory(entry);
        }
        return nullptr;
    }
    return node;
}

// The lines are read in threes: definition, status text, extended text. An entry that cannot be
// parsed is skipped and the next three lines are read.
void fill_status_table(NodeList* entries, char** lines)
{
    if (!entries || !lines)
        return;
    // The lines end with an empty string; an empty string ends the content.
    for (size_t i = 0; lines[i] && *lines[i]; i += 3) {
        // A definition line "LAST" ends the table.
        if (strcmp(lines[i], "LAST") == 0)
            break;
        // A definition whose two text lines are not both present and non-empty ends the table
        // there.
        if (!lines[i + 1] || !*lines[i + 1] || !lines[i + 2] || !*lines[i + 2])
            break;
        NodePtr* node = parse_status_entry(lines[i], lines[i + 1], lines[i + 2]);
        // A node the list cannot take is freed at once, so the table holds only entries that were
        // appended.
        if (node && append_node_list(entries, node) != 0)
            freeEntryNode(node);
    }
}

void load_status_tables()
{
    if (tablesLoaded)
        return;
    // The flag is set before anything is read, so a failed load is not retried until
    // reset_status_tables.
    tablesLoaded = true;
    NodeList* all = tableList();
    if (!all)
        return;
    std::string general = std::string(get_pixmap_dir()) + "/status.def";
    // The lines may be null; fill_status_table then adds nothing, and "NORMAL" exists but stays
    // empty.
    char** lines = read_def_file(general.c_str());
    NodeList* normalEntries = addTable(all, "NORMAL");
    if (!normalEntries)
        return;
    fill_status_table(normalEntries, lines);
    if (developerTraces())
        printf("Last status item for the general area is: %d\n", normalEntries->last);
    // A printer type gets a table only when its directory has a status.def that can be read. The
    // table is named "Printer#<id>", the same form findStatusNode builds from a model class.
    PrinterTypeTable* types = get_printer_types();
    for (int i = 0; types && i < types->count; ++i) {
        std::string path = std::string(types->rows[i].directory) + "/status.def";
        struct stat info;
        if (stat(path.c_str(), &info) != 0)
            continue;
        char** typeLines = read_def_file(path.c_str());
        if (!typeLines)
            continue;
        char name[32];
        snprintf(name, sizeof name, "Printer#%d", types->rows[i].id);
        NodeList* entries = addTable(all, name);
        if (!entries)
            continue;
        fill_status_table(entries, typeLines);
        if (developerTraces())
            printf("Last status item for printer #%d is: %d\n", types->rows[i].id, entries->last);
    }
    read_def_file(nullptr);
}

// Frees every table with its entries and clears the index, the work lists and the generated-entry
// counts. The next status_tables call reads the files again.
void reset_status_tables()
{
    if (tables) {
        for (int i = 0; i <= tables->last; ++i)
            freeTable(tables->items[i]);
        free_node_list(tables);
        tables = nullptr;
    }
    tablesLoaded = false;
    reset_status_index();
    free_node_list(scratchErrors);
    free_node_list(scratchOthers);
    scratchErrors = scratchOthers = nullptr;
    for (int& c : generatedCounters)
        c = 0;
}

namespace {

// The table node of a key: the printer type's table first, then "NORMAL".
NodePtr* findStatusNode(const char* key, unsigned model_class)
{
    // Model class 251 is looked up in the table of class 7.
    if (model_class == 251)
        model_class = 7;
    char name[32];
    // For model class 15 "Printer#15" is searched first; a key missing there is looked up in
    // "NORMAL".
    snprintf(name, sizeof name, "Printer#%u", model_class);
    NodePtr* node = find_status_named(tableEntries(name), key);
    return node ? node : find_status_named(tableEntries("NORMAL"), key);
}

}  // namespace

StatusEntry* find_status_entry(const char* key, unsigned model_class)
{
    NodePtr* node = findStatusNode(key, model_class);
    // The entry of the node findStatusNode chose, or null when neither table has the key.
    return node ? static_cast<StatusEntry*>(node->data) : nullptr;
}

int add_status_by_key(NodeList* list, const char* key, unsigned model_class)
{
    // Gives 1 when the table's own node was appended and 0 when the key is unknown or the append
    // failed.
    NodePtr* node = findStatusNode(key, model_class);
    if (!node) {
        if (developerTraces())
            printf("Key %s Not Found.\n", key);
        return 0;
    }
    StatusEntry* entry = static_cast<StatusEntry*>(node->data);
    if (developerTraces())
        printf("Key %s Found. Status: %s:%s\n", key, OutsideText(entry->text1).terminal().c_str(),
               OutsideText(entry->text2).terminal().c_str());
    // The list refers to the table's node; it does not own it.
    return append_node_list(list, node) == 0 ? 1 : 0;
}

// ---- keys --------------------------------------------------------------------

BlockClass status_block_class(const StatusBlock* b)
{
    // Areas 1 to 4 decide the class by area alone. For areas 5, 6, 7, 9 and 10 the location, id
    // and alert code decide: area 7, location 8, id 3, code 1 is Supply, but with id 255 it is
    // Plain.
    unsigned area = b->area, loc = b->location, id = b->id, code = b->alert_code;
    // Tells whether the block's alert code is one of the given codes.
    auto in = [code](std::initializer_list<unsigned> codes) {
        for (unsigned c : codes)
            if (c == code)
                return true;
        return false;
    };
    switch (area) {
    case 1:
    case 3:
        return BlockClass::Input;
    case 2:
    case 4:
        return BlockClass::Output;
    case 5:
        if (loc == 1 && id < 255 && code == 1)
            return BlockClass::Input;
        if (loc == 2 && id < 255 && code == 255)
            return BlockClass::Output;
        return BlockClass::Plain;
    case 6:
        if (loc == 1 && in({1, 8, 253}))
            return BlockClass::Input;
        if (loc == 2 && in({1, 11}))
            return BlockClass::Output;
        return BlockClass::Plain;
    case 7:
        if (loc == 1 && in({3, 11}))
            return BlockClass::Input;
        if (loc == 2 && code == 4)
            return BlockClass::Output;
        if ((loc == 8 && id < 255 && code == 1) || (loc == 7 && code == 255))
            return BlockClass::Supply;
        return BlockClass::Plain;
    case 9:
        if (loc == 1 && in({4, 9, 10, 255}))
            return BlockClass::Input;
        if (loc == 2 && code == 255)
            return BlockClass::Output;
        return BlockClass::Plain;
    case 10:
        if ((loc == 8 && in({1, 2, 4, 5, 6, 255})) || (loc == 7 && in({5, 255})))
            return BlockClass::Supply;
        return BlockClass::Plain;
    default:
        return BlockClass::Plain;
    }
}

namespace {

// The configuration of the printer's "Full GUI" child, or null when there is no such child.
PrinterConfig* printerConfig(const PrinterNode* printer)
{
    FullGuiNode* gui = get_full_gui_node(printer);
    return gui ? gui->config : nullptr;
}

// The id part of an input block other than an input tray's "IT".
std::string inputSuffix(const StatusBlock* b, const PrinterNode* printer)
{
    // Without a configuration or inputs the part is empty. Otherwise the first configured input
    // (up to CONFIG_MAX_INPUTS) whose byte 1 equals the block id gives "I", its tray kind letters
    // if any, and its tray number; letters "L" and number 2 give "IL2". No match gives "I".
    PrinterConfig* config = printerConfig(printer);
    if (!config || !config->inputs || config->inputs->count == 0)
        return "";
    for (int i = 0; i < config->inputs->count && i < CONFIG_MAX_INPUTS; ++i) {
        const ConfigInput* input = config->inputs->items[i];
        if (!input || input->bytes[1] != b->id)
            continue;
        std::string s = "I";
        if (const char* letters = tray_kind_letters(tray_kind(input)))
            s += letters;
        return s + std::to_string(tray_number(input));
    }
    return "I";
}

}  // namespace

char* status_block_key(const StatusBlock* b, char kind, const PrinterNode* printer)
{
    // The key is the kind, "A" and the area, "L" and the location, "I", a class part, and "C" with
    // the code. Kind 'E', area 7, location 8, id 3, code 1 is a Supply block and gives
    // "EA7L8IS3C1"; strdup's copy is freed by the caller.
    std::string key(1, kind);
    key += "A" + std::to_string(b->area) + "L" + std::to_string(b->location) + "I";
    unsigned model = printer && printer->info ? printer->info->model_class : 0;
    switch (status_block_class(b)) {
    case BlockClass::Input:
        // Only area 5, location 1, code 1 on model classes 8 to 249 uses "IT" and the id; every
        // other input block takes its part from the configuration.
        if (b->area == 5 && b->location == 1 && b->alert_code == 1 && model >= 8 && model <= 249)
            key += "IT" + std::to_string(b->id);
        else
            key += inputSuffix(b, printer);
        break;
    case BlockClass::Output:
        key += "O" + std::to_string(b->id);
        break;
    case BlockClass::Supply:
        key += "S" + std::to_string(b->id);
        break;
    case BlockClass::Plain:
        key += std::to_string(b->id);
        break;
    }
    key += "C" + std::to_string(b->alert_code);
    if (b->area >= 1 && b->area <= 4) {
        // Areas 1 to 4 add the value's low four bits, capped at 8. Area 2, location 1, id 4, code
        // 5 with value 0x23 gives "EA2L1IO4C5T2N3"; value 0x0C gives "T2N8".
        unsigned n = b->value & 0x0F;
        key += "T2N" + std::to_string(n > 7 ? 8 : n);
    }
    return strdup(key.c_str());
}

char* status_alert_key(const EscapeAlert* a)
{
    char key[80];
    // Severity 3, group 2, index 0 and code 17 give "ESCS3G2I0C17"; four unsigned numbers always
    // fit in the 80 bytes.
    snprintf(key, sizeof key, "ESCS%uG%uI%uC%u", a->severity_level, a->group, a->group_index,
             a->alert_code);
    return strdup(key);
}

// ---- filling the entry lists -------------------------------------------------

void add_code_statuses(NodeList* list, unsigned code, PrinterNode* printer)
{
    // The list is emptied first, so STATUS_NO_CODE leaves it empty.
    emptyList(list);
    if (code == STATUS_NO_CODE)
        return;
    unsigned model = printer && printer->info ? printer->info->model_class : 0;
    char key[32];
    // For model classes 2001 to 3000 the code is a set of bits. Each listed bit that is set adds
    // "H<bit>", so code 515 adds H1, H2 and H512, and code 0 adds "H0"; other bits add nothing.
    // Other models look up the single key "R<code>", such as "R40", with no sort.
    if (model >= 2001 && model <= 3000) {
        if (code == 0) {
            add_status_by_key(list, "H0", model);
        } else {
            for (unsigned bit : {1u, 2u, 4u, 8u, 16u, 32u, 512u, 16384u})
                if (code & bit) {
                    snprintf(key, sizeof key, "H%u", bit);
                    add_status_by_key(list, key, model);
                }
        }
        sort_status_list(list);
    } else {
        snprintf(key, sizeof key, "R%u", code);
        add_status_by_key(list, key, model);
    }
    if (developerTraces())
        printf("Total R statuses returned from the server: %d\n", list ? list->last + 1 : 0);
}

void add_block_statuses(NodeList* list, const StatusBlock* first, char kind, PrinterNode* printer)
{
    // Each block of the chain adds its table entry; blocks whose key no table knows add nothing.
    // The list is sorted once at the end.
    emptyList(list);
    unsigned model = printer && printer->info ? printer->info->model_class : 0;
    if (!first && developerTraces())
        printf("No ext status block from the server. TYPE: %c\n", kind);
    for (const StatusBlock* b = first; b; b = b->next) {
        // Text blocks of area 224 also fill SupplyLevels for that supply index before their key is
        // looked up.
        if (b->area == 224 && b->value_kind == STATUS_VALUE_TEXT)
            store_supply_levels(b->text.bytes(), b->id, printer);
        char* key = status_block_key(b, kind, printer);
        if (key)
            add_status_by_key(list, key, model);
        free(key);
    }
    sort_status_list(list);
    if (developerTraces())
        printf("Total %c statuses returned from the server: %d\n", kind, list ? list->last + 1 : 0);
}

void add_esc_statuses(NodeList* list, const EscapeAlert* first, char kind, PrinterNode* printer)
{
    emptyList(list);
    // The printer's error text is always cleared. When the first alert has a description, the text
    // becomes a copy of it with its first newline turned into a space, and alert_text is set.
    if (printer) {
        free(printer->error_text.bytes());
        printer->error_text = nullptr;
        if (first && first->description.bytes()) {
            printer->error_text = dup_outside(first->description);
            char* text = printer->error_text.bytes();
            if (char* end = text ? strchr(text, '\n') : nullptr)
                *end = ' ';
            if (StatusNode* status = get_status_node(printer))
                status->alert_text = 1;
        }
    }
    unsigned model = printer && printer->info ? printer->info->model_class : 0;
    for (const EscapeAlert* a = first; a; a = a->next) {
        char* key = status_alert_key(a);
        if (!key)
            continue;
        // A key that a table knows is used as it is. An unknown key with a description first looks
        // for an entry generated earlier for the same severity class and description, and takes
        // that entry's name.
        NodePtr* known = !find_status_entry(key, model) && a->description.bytes()
                             ? findGeneratedEntry(a->severity_level, a->description.bytes())
                             : nullptr;
        if (known) {
            free(key);
            key = dup_string(known->name);
        } else if (!find_status_entry(key, model) && a->description.bytes() &&
                   generatedTotal() < kMaxGeneratedEntries) {
            // An alert no table knows gets an entry of its own in "NORMAL".
            static const struct {
                const char* prefix;
                int id, priority, flag, error;
            } kinds[] = {{"UNKNOWN_OTH", 0, 1000, 0, 0},
                         {"UNKNOWN_CRI", 6, 200, 1, 1},
                         {"UNKNOWN_WRN", 7, 800, 1, 1},
                         {"UNKNOWN_DEFULT", 6, 200, 1, 1}};
            int k = generatedClass(a->severity_level);
            char definition[80];
            // The counter advances even when the entry is not made afterwards, so the next entry
            // of that class takes the next number.
            snprintf(definition, sizeof definition, "%s%d %d %d %d %d", kinds[k].prefix,
                     generatedCounters[k]++, kinds[k].id, kinds[k].priority, kinds[k].flag,
                     kinds[k].error);
            NodePtr* node = nullptr;
            // Generated entries always go to "NORMAL", where findStatusNode looks for every model
            // class.
            NodeList* normal = tableEntries("NORMAL");
            if (normal) {
                // The description is taken as it stands (never as a reference).
                node = parse_status_entry(definition, "", "");
                if (node) {
                    StatusEntry* e = static_cast<StatusEntry*>(node->data);
                    free(e->text1.bytes());
                    free(e->text2.bytes());
                    // Both texts are replaced by the description.
                    e->text1 = dup_string(a->description.bytes());
                    e->text2 = dup_string(a->description.bytes());
                    if (!e->text1.bytes() || !e->text2.bytes() ||
                        append_node_list(normal, node) != 0) {
                        freeEntryNode(node);
                        node = nullptr;
                    }
                }
            }
            // The key becomes the new entry's name, so the lookup below finds it. After 256
            // generated entries an unknown alert's key is looked up as it stands, and no entry is
            // added.
            if (node) {
                free(key);
                key = dup_string(node->name);
            }
        }
        if (key)
            add_status_by_key(list, key, model);
        free(key);
    }
    sort_status_list(list);
    if (developerTraces())
        printf("Total %c statuses returned from the server: %d\n", kind, list ? list->last + 1 : 0);
}

void sort_status_list(NodeList* list)
{
    // Error entries (error_flag nonzero) come first, then the rest. Each group is ordered by
    // ascending priority, and equal priorities keep their order because only a greater priority
    // swaps.
    if (!list || list->last < 0)
        return;
    if (!scratchErrors)
        scratchErrors = create_node_list(10);
    if (!scratchOthers)
        scratchOthers = create_node_list(10);
    // Without work lists the list is left unsorted.
    if (!scratchErrors || !scratchOthers)
        return;
    emptyList(scratchErrors);
    emptyList(scratchOthers);
    for (int i = 0; i <= list->last; ++i) {
        NodePtr* node = list->items[i];
        StatusEntry* e = static_cast<StatusEntry*>(node->data);
        // A failed append returns before anything is written back, so the list keeps its order.
        if (append_node_list(e->error_flag ? scratchErrors : scratchOthers, node) != 0)
            return;  // the list stays as it was
    }
    // A bubble sort: last is the last index, so a part of n entries takes n-1 passes.
    for (NodeList* part : {scratchErrors, scratchOthers})
        for (int pass = 0; pass < part->last; ++pass)
            for (int i = 0; i < part->last - pass; ++i) {
                auto* a = static_cast<StatusEntry*>(part->items[i]->data);
                auto* b = static_cast<StatusEntry*>(part->items[i + 1]->data);
                if (a->priority > b->priority) {
                    NodePtr* t = part->items[i];
                    part->items[i] = part->items[i + 1];
                    part->items[i + 1] = t;
                }
            }
    // Write-back example: (no error, 500), (error, 300), (no error, 100), (error, 200) becomes
    // (error, 200), (error, 300), (no error, 100), (no error, 500).
    int at = 0;
    for (NodeList* part : {scratchErrors, scratchOthers})
        for (int i = 0; i <= part->last; ++i)
            list->items[at++] = part->items[i];
    emptyList(scratchErrors);
    emptyList(scratchOthers);
}

StatusEntry* choose_shown_status(const StatusNode* status)
{
    if (!status)
        return nullptr;
    // The entry of a list's head: after sorting that is the list's most important entry.
    auto first = [](const NodeList* list) -> StatusEntry* {
        return list && list->last >= 0 && list->items[0]
                   ? static_cast<StatusEntry*>(list->items[0]->data)
                   : nullptr;
    };
    StatusEntry* primary = first(status->primary);
    StatusEntry* info = first(status->informational);
    if (!primary || !info)
        return primary ? primary : info;
    // When exactly one head is an error, it wins: an error primary of priority 300 beats an
    // informational non-error of priority 100.
    if ((primary->error_flag != 0) != (info->error_flag != 0))
        return primary->error_flag ? primary : info;
    // When the error flags agree, the lower priority number wins, and on a tie the primary one
    // does: error primary 300 against error informational 100 gives the informational entry.
    return info->priority < primary->priority ? info : primary;
}

void apply_status_report(PrinterNode* printer, const StatusReport* report)
{
    if (!printer || !report)
        return;
    // Model class 2001 is stored as 3000 from then on, before any key is built.
    if (printer->info && printer->info->model_class == 2001)
        printer->info->model_class = 3000;
    StatusNode* status = get_status_node(printer);
    bool traces = developerTraces();
    if (traces) {
        printf("New status for printer #%u: %s\n", printer->number, printerLabel(printer).c_str());
        printf("State: %d\n", report->kind);
    }
    // A changed printer, or one without a status node, has its lists emptied and pending and down
    // cleared. It returns without marking a change or choosing a shown status.
    if (report->event == PRINTER_CHANGED || !status) {
        if (traces && report->event == PRINTER_CHANGED)
            printf("Printer changed.\n");
        if (status) {
            emptyList(status->primary);
            emptyList(status->informational);
            status->pending = 0;
            status->down = 0;
        }
        return;
    }
    // The status is marked changed before the kind is known; an unknown kind clears changed again,
    // but status_changes_pending still reports true.
    mark_status_changed(status);
    switch (report->kind) {
    case STATUS_KIND_DOWN:
        if (traces)
            printf("The Printer is DOWN.\n");
        emptyList(status->primary);
        emptyList(status->informational);
        status->pending = 0;
        status->down = 1;
        break;
    case STATUS_KIND_CODE:
    case STATUS_KIND_SNMP_CODE:
    case STATUS_KIND_SNMP_BITS:
        add_code_statuses(status->primary, report->code, printer);
        status->pending = 0;
        status->down = 0;
        break;
    case STATUS_KIND_NPA_EXTENDED:
        add_block_statuses(status->primary, report->blocks, 'E', printer);
        status->pending = 0;
        status->down = 0;
        break;
    case STATUS_KIND_NPA_INFO:
        // Informational blocks refresh only the informational list and leave pending and down as
        // they were.
        add_block_statuses(status->informational, report->blocks, 'I', printer);
        break;
    case STATUS_KIND_ESCAPE:
        add_esc_statuses(status->primary, report->alerts, 'E', printer);
        status->pending = 0;
        status->down = 0;
        break;
    default:
        status->changed = 0;
        printf("An error occured in file %s line %d:", __FILE__, __LINE__);
        printf(" Unknown Status Type: %d\n", report->kind);
        break;
    }
    // A null shown status is what status_text reports as the printer being down.
    status->shown = choose_shown_status(status);
    if (traces) {
        printf("Printer considered down? %s\n", status->shown ? "No" : "Yes");
        printf("Printer truly down? %s\n", status->down ? "Yes" : "No");
        printf("Printer status changed? %s\n", status->changed ? "Yes" : "No");
        printf("New status done for printer #%u: %s\n\n", printer->number,
               printerLabel(printer).c_str());
    }
}

void set_status_states(const StatusState* items, int n, NodeList* printers)
{
    // Every entry in every table whose id matches an item takes that item's error flag. Null items
    // or n of zero or less change nothing, but the printers are still re-sorted.
    NodeList* all = status_tables();
    for (int k = 0; items && k < n; ++k)
        for (int t = 0; all && t <= all->last; ++t) {
            NodeList* entries = static_cast<NodeList*>(all->items[t]->data);
            for (int i = 0; entries && i <= entries->last; ++i) {
                StatusEntry* e = static_cast<StatusEntry*>(entries->items[i]->data);
                if (e->id == items[k].id)
                    e->error_flag = items[k].error_flag;
            }
        }
    for (int i = 0; printers && i <= printers->last; ++i) {
        NodePtr* node = printers->items[i];
        StatusNode* status =
            node && node->kind == PRINTER ? get_status_node(static_cast<PrinterNode*>(node->data))
                                          : nullptr;
        if (!status)
            continue;
        // Error flags decide the sort order and the choice of shown status, so each printer's
        // lists are sorted again and its shown status chosen again.
        sort_status_list(status->primary);
        sort_status_list(status->informational);
        status->shown = choose_shown_status(status);
    }
}

// ---- queries -------------------------------------------------------------------

int status_severity(const StatusNode* status)
{
    // Gives -1 without a status. With a shown entry it gives that entry's error flag; without one
    // it gives 0 if an alert text was set and -1 otherwise.
    if (!status)
        return -1;
    if (status->shown)
        return status->shown->error_flag;
    return status->alert_text ? 0 : -1;
}

namespace {
// Printers are made changed: the first look goes over them.
bool anyChanged = true;
}  // namespace

void mark_status_changed(StatusNode* status)
{
    if (!status)
        return;
    // Callers check status_changes_pending, draw, then call status_changes_drawn; any later mark
    // sets the flag again.
    status->changed = 1;
    anyChanged = true;
}

bool status_changes_pending()
{
    return anyChanged;
}

void status_changes_drawn()
{
    anyChanged = false;
}

bool status_watched(const StatusNode* status)
{
    // A status is watched when it is registered or still pending.
    return status && (status->registered || status->pending);
}

int shown_status_severity(const StatusNode* status)
{
    // An unwatched status reports 0 whatever its entries are; a null status gives -1 from
    // status_severity.
    return status && !status_watched(status) ? 0 : status_severity(status);
}

OutsideRef status_text(const StatusNode* status)
{
    // Both texts are formatted once, on the first call, and kept for every later call.
    static char* down = nullptr;
    static char* retrieving = nullptr;
    if (!down)
        down = NLSFormat(msg::STAPrinterDown);
    if (!retrieving)
        retrieving = NLSFormat(msg::STARetrieving);
    // In order: a null status or no shown entry gives the down text, pending gives the retrieving
    // text, and otherwise the shown entry's text1 is returned.
    if (!status)
        return down;
    if (status->pending)
        return retrieving;
    if (!status->shown)
        return down;
    return status->shown->text1;
}

int status_entry_flag(const StatusEntry* entry)
{
    return entry ? entry->flag : 0;
}

// The data of the printer's child named "STATUS", or null.
StatusNode* get_status_node(const PrinterNode* printer)
{
    return printer ? static_cast<StatusNode*>(find_named_data(printer->children, "STATUS"))
                   : nullptr;
}

FullGuiNode* get_full_gui_node(const PrinterNode* printer)
{
    return printer ? static_cast<FullGuiNode*>(find_named_data(printer->children, "Full GUI"))
                   : nullptr;
}

// ---- supplies --------------------------------------------------------------------

char* supply_name(int index, const NodePtr* full_gui)
{
    // Takes the first configured supply (up to CONFIG_MAX_SUPPLIES) whose number equals index. Its
    // text picks the table by containing "INK:", "TONER:" or "DRUM:", checked in that order, and
    // the part from its first ':' must equal a colour exactly. "TONER:cyan" gives the cyan toner
    // message; "TONER:photocyan" meets a 0 and gives null.
    const FullGuiNode* gui = full_gui ? static_cast<const FullGuiNode*>(full_gui->data) : nullptr;
    const PrinterConfig* config = gui ? gui->config : nullptr;
    if (!config || !config->supplies)
        return nullptr;
    const ConfigSupply* supply = nullptr;
    for (int i = 0; i < config->supplies->count && i < CONFIG_MAX_SUPPLIES; ++i)
        if (config->supplies->items[i] && config->supplies->items[i]->number == index) {
            supply = config->supplies->items[i];
            break;
        }
    if (!supply || !supply->text.bytes())
        return nullptr;
    const char* text = supply->text.bytes();
    static const char* const colours[] = {":black",       ":cyan",       ":magenta",
                                          ":yellow",      ":photoblack", ":photocyan",
                                          ":photomagenta"};
    static const int ink[] = {msg::BHLPInkBLACK,      msg::BHLPInkCYAN,
                              msg::BHLPInkMAGENTA,    msg::BHLPInkYELLOW,
                              msg::BHLPInkPHOTOBLACK, msg::BHLPInkPHOTOCYAN,
                              msg::BHLPInkPHOTOMAGENTA};
    static const int toner[] = {msg::BHLPTonerBLACK, msg::BHLPTonerCYAN, msg::BHLPTonerMAGENTA,
                                msg::BHLPTonerYELLOW, 0, 0, 0};
    static const int drum[] = {msg::BHLPDrumPHOTOBLACK, msg::BHLPDrumPHOTOCYAN,
                               msg::BHLPDrumPHOTOMAGENTA, 0, 0, 0, 0};
    const int* table = strstr(text, "INK:")     ? ink
                       : strstr(text, "TONER:") ? toner
                       : strstr(text, "DRUM:")  ? drum
                                                : nullptr;
    const char* ending = strchr(text, ':');
    if (!table || !ending)
        return nullptr;
    for (int i = 0; i < 7; ++i)
        if (table[i] && strcmp(ending, colours[i]) == 0)
            return NLSFormat(table[i]);
    return nullptr;
}

void store_supply_levels(const char* text, int supply_index, const PrinterNode* printer)
{
    if (!text || !printer || !printer->info)
        return;
    // Models 8, 9 and 18 to 21 (but not supply index 5) and model 15 keep four fields; 13 and 14
    // keep the two dot counts; other models store nothing.
    unsigned model = printer->info->model_class;
    static const char* const fourFields[] = {"TOTAL_LEVELS", "CUR_LEVEL", "TONER_CAPACITY",
                                             "PAGES_PRINTED"};
    static const char* const dotFields[] = {"MAX_DOT_COUNT", "CURR_DOT_COUNT"};
    const char* const* names = nullptr;
    int fields = 0;
    switch (model) {
    case 8: case 9: case 18: case 19: case 20: case 21:
        if (supply_index == 5)
            return;
        names = fourFields;
        fields = 4;
        break;
    case 15:
        names = fourFields;
        fields = 4;
        break;
    case 13: case 14:
        names = dotFields;
        fields = 2;
        break;
    default:
        return;
    }
    // Printers and supplies outside the table have no place in it.
    if (printer->number >= SUPPLY_PRINTERS || supply_index < 1 || supply_index >= SUPPLY_INDEXES)
        return;
    // The text is split at ':' into NAME=value pairs, and a field takes the value of the last pair
    // whose name matches it exactly. "CUR_LEVEL=40:TOTAL_LEVELS=100" stores 100 and 40, and the
    // other two fields stay "Not Available".
    std::string values[4] = {"Not Available", "Not Available", "Not Available", "Not Available"};
    std::string all(text);
    size_t from = 0;
    while (from <= all.size()) {
        size_t end = all.find(':', from);
        std::string pair = all.substr(from, end == std::string::npos ? std::string::npos : end - from);
        size_t eq = pair.find('=');
        if (eq != std::string::npos)
            for (int f = 0; f < fields; ++f)
                if (pair.compare(0, eq, names[f]) == 0)
                    values[f] = pair.substr(eq + 1);
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
    // Only the model's own fields are written, each cut to SUPPLY_TEXT - 1 bytes; the slots of the
    // other fields keep what they held.
    for (int f = 0; f < fields; ++f) {
        char* slot = SupplyLevels[printer->number][supply_index][f];
        snprintf(slot, SUPPLY_TEXT, "%s", values[f].c_str());
    }
}
