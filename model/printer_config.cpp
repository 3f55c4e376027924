// Copies of the server's printer entries into the printers' own records:
// the printer info and the graphical window's printer configuration.
#include <cstdlib>
#include <cstring>

#include "model/nodes.h"
#include "model/trace.h"
#include "runtime/nls.h"

namespace {

// Takes an NLS-formatted text, keeps a dup_string copy and releases the formatted one with
// NLSFree, so callers hold a string they free with free, as copyOptions does for lines that find
// no slot.
char* messageCopy(char* formatted)
{
    char* copy = dup_string(formatted);
    NLSFree(formatted);
    return copy;
}

// Raw storage of sizeof(T) from alloc_memory; no constructor runs, so each caller fills the fields
// it needs itself.
template <typename T>
T* allocEntry()
{
    return static_cast<T*>(alloc_memory(sizeof(T)));
}

// Copies at most max entries of a list of the server's entry into a new
// list of the configuration, copy(from, to) filling each (a list the entry
// lacks stays none); false when memory runs out.
template <typename To, typename FromList, typename ToList, typename Copy>
bool copyList(const FromList* from, ToList** to, int max, Copy copy)
{
    // A list the entry lacks is not a failure: the target pointer is left untouched.
    if (!from)
        return true;
    if (!(*to = allocEntry<ToList>()))
        return false;
    // The copy is clamped to the slot count, e.g. 7 source entries with max 4 give the first 4.
    int n = from->count < max ? from->count : max;
    for (int i = 0; i < n; ++i) {
        To* item = allocEntry<To>();
        // On a failed allocation the items made so far stay in *to, and copyConfig frees the whole
        // configuration.
        if (!item)
            return false;
        // A null source entry still gets its own (unfilled) item, so the items keep the positions
        // of the source's entries.
        if (from->entries[i])
            copy(*from->entries[i], item);
        (*to)->items[(*to)->count++] = item;
    }
    return true;
}

void copyInput(const PrinterInput& from, ConfigInput* to)
{
    // bytes[0] and bytes[2] of these five are what refineModelClass tests to tell the special tray
    // models apart.
    memcpy(to->bytes, from.head, 4);
    to->bytes[4] = from.last;
    to->capacity = from.capacity;
    to->name = dup_outside(from.name);
}

void copyOutput(const PrinterOutput& from, ConfigOutput* to)
{
    to->number = from.number;
    to->capacity = from.capacity;
    to->name = dup_outside(from.name);
}

void copySupply(const PrinterSupply& from, ConfigSupply* to)
{
    to->number = from.number;
    to->second = from.second;
    to->text = dup_outside(from.text);
}

void copyHead(const PrintHead& from, ConfigHead* to)
{
    to->id = from.id;
    to->location = from.location;
    to->description = dup_outside(from.description);
}

// The printer's own options, then the lines the graphical window shows
// after them; those that do not fit the 16 slots are left out. False when
// memory runs out.
bool copyOptions(const PrinterGeneralInfo* g, int multi_port, ConfigOptionList** options)
{
    if (!g->options)
        return true;
    // The list is stored in *options before the null check, so copyConfig sees it either way.
    ConfigOptionList* o = *options = allocEntry<ConfigOptionList>();
    if (!o)
        return false;
    int n = g->options->count < CONFIG_MAX_OPTIONS ? g->options->count : CONFIG_MAX_OPTIONS;
    for (int i = 0; i < n; ++i)
        o->items[o->count++] = dup_outside(g->options->entries[i]);
    // At most four extra lines, in this order: memory (always), the multi-port line, duplex, then
    // colour.
    char* extra[4] = {};
    int k = 0;
    // The memory field is scaled for the message, e.g. memory 4 is shown as 256000.
    extra[k++] = messageCopy(NLSFormat(msg::QVMemorySize, double(g->memory) * 64000.0));
    if (multi_port)
        extra[k++] = messageCopy(NLSFormat(msg::QVENA));
    if (g->duplex)
        extra[k++] = messageCopy(NLSFormat(msg::QVDuplex));
    if (g->color)
        extra[k++] = messageCopy(NLSFormat(msg::QVColor));
    // Extra lines go in only while slots remain; the rest are freed, so with one slot left only
    // the memory line is kept.
    for (int i = 0; i < k; ++i) {
        if (o->count < CONFIG_MAX_OPTIONS)
            o->items[o->count++] = extra[i];
        else
            free(extra[i]);
    }
    return true;
}

// Deep copy of the general information; null when memory runs out.
PrinterConfig* copyConfig(const PrinterGeneralInfo* g, int multi_port)
{
    PrinterConfig* c = allocEntry<PrinterConfig>();
    if (!c)
        return nullptr;
    c->colour = g->color;
    c->duplex = g->duplex;
    c->memory = g->memory;
    c->name = dup_outside(g->name);
    c->npa_revision = dup_outside(g->npa_revision);
    c->serial_number = dup_outside(g->serial_number);
    // The && chain stops at the first list that fails, and nothing after it is copied.
    bool ok = copyList<ConfigInput>(g->inputs, &c->inputs, CONFIG_MAX_INPUTS, copyInput) &&
              copyList<ConfigOutput>(g->outputs, &c->outputs, CONFIG_MAX_OUTPUTS, copyOutput) &&
              copyList<ConfigSupply>(g->supplies, &c->supplies, CONFIG_MAX_SUPPLIES, copySupply) &&
              copyList<ConfigHead>(g->print_heads, &c->heads, CONFIG_MAX_HEADS, copyHead) &&
              copyOptions(g, multi_port, &c->options);
    if (!ok) {
        free_printer_config(c);
        return nullptr;
    }
    return c;
}

}  // namespace

NodePtr* create_full_gui_node(const PrinterGeneralInfo* configuration, int multi_port)
{
    FullGuiNode* record = allocEntry<FullGuiNode>();
    if (!record)
        return nullptr;
    // A null configuration gives a node without a config; a failed copy gives no node at all.
    if (configuration && !(record->config = copyConfig(configuration, multi_port))) {
        free_memory(record);
        return nullptr;
    }
    record->pictures = create_node_list(10);
    // The node is made only when the pictures list exists; otherwise the record and what it holds
    // are released.
    NodePtr* node = record->pictures ? create_node_ptr(FULL_GUI, record, "Full GUI") : nullptr;
    if (!node)
        free_full_gui_node(record);
    return node;
}

void refresh_full_gui_config(const PrinterGeneralInfo* configuration, FullGuiNode* record,
                             int multi_port)
{
    if (!record)
        return;
    // The old config goes first; if the new copy fails, the record is left with no config.
    free_printer_config(record->config);
    record->config = nullptr;
    // The copy reuses create_full_gui_node through a throwaway node; its config is taken over and
    // nulled, so that freeing the throwaway leaves the moved config alone.
    NodePtr* temporary = create_full_gui_node(configuration, multi_port);
    if (!temporary)
        return;
    FullGuiNode* made = static_cast<FullGuiNode*>(temporary->data);
    record->config = made->config;
    made->config = nullptr;
    free_node_ptr(temporary, 0);
}

void copy_printer_info(PrinterInfo* target, const PrinterEntry* source)
{
    if (!target || !source)
        return;
    copy_address(&target->address, &source->address);
    // The four old strings are freed before they are replaced, so repeated entries do not pile up
    // copies.
    free(target->name.bytes());
    free(target->model_name.bytes());
    free(target->read_community.bytes());
    free(target->write_community.bytes());
    target->name = dup_outside(source->name);
    // An empty description, or the literal "Unknown Printer", is shown as the localized
    // unknown-type text.
    if (source->desc.empty() || strcmp(source->desc.bytes(), "Unknown Printer") == 0)
        target->model_name = messageCopy(NLSFormat(msg::GENUnknownPrinterType));
    else
        target->model_name = dup_outside(source->desc);
    target->read_community = dup_outside(source->community);
    target->write_community = dup_outside(source->community_write);
    // Copied as the server sent it; entryArrived may turn classes 2 and 7 into 250 or 251
    // afterwards.
    target->model_class = source->printer_model;
    target->server_type = source->adapter_type;
    target->features = source->features;
}
