// Copying and freeing of nodes by kind. A copied node owns everything it
// holds; a database tree shares its items' records and is freed shallowly.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "model/node_index.h"
#include "model/nodes.h"
#include "model/oppanel.h"
#include "model/trace.h"

namespace {

// Copies the record a node holds, chosen by the node's kind. Kinds with a copy function get a new
// record built from the original's fields. MESSAGE records are allocated here. Function and array
// items are rebuilt through their create functions. A null record gives null, and so does an
// allocation that fails.
void* copyRecord(int kind, void* data)
{
    if (!data)
        return nullptr;
    switch (kind) {
    case MENU:
        return copy_menu_node(static_cast<MenuNode*>(data));
    case SCLIST:
    case DYNLIST:
        return copy_list_node(static_cast<ListNode*>(data));
    case STRING:
        return copy_string_node(static_cast<StringNode*>(data));
    case NUMBER:
        return copy_number_node(static_cast<NumberNode*>(data));
    case PDD:
        return copy_pdd_node(static_cast<PddNode*>(data));
    case DDD:
        return copy_ddd_node(static_cast<DddNode*>(data));
    case TEXT_ROW:
        return copy_text_row(static_cast<TextRow*>(data));
    case MESSAGE: {
        auto* m = static_cast<MessageNode*>(data);
        // If the allocation fails, null is returned. Otherwise text and extra are duplicated, so
        // free_message_node on the copy frees only the copy's own strings.
        auto* copy = static_cast<MessageNode*>(alloc_memory(sizeof(MessageNode)));
        if (copy) {
            copy->kind = m->kind;
            copy->text = dup_string(m->text);
            copy->extra = dup_string(m->extra);
        }
        return copy;
    }
    case FUNCTION_ITEM: {
        auto* f = static_cast<FunctionItem*>(data);
        // The copy is whatever create_function_item builds from the original's label, function and
        // three arguments. free_function_item later frees its label and function.
        return create_function_item(f->label, f->function, f->first, f->second, f->third);
    }
    case ARRAY_INDEX: {
        auto* a = static_cast<ArrayIndexItem*>(data);
        return create_array_index_item(a->description, a->name, a->index);
    }
    case ARRAY_END: {
        auto* a = static_cast<ArrayEndItem*>(data);
        return create_array_end_item(a->description, a->name);
    }
    // These six kinds are the ones free_node_ptr frees through their own free functions. Returning
    // null leaves the copy's data empty, so freeing both nodes cannot free one record twice.
    case PANEL:
    case STATUS:
    case PRINTER:
    case FULL_GUI:
    case SCREEN:
    case LED:
        // Owned records without a copy: the copy holds none, so that nothing
        // is freed twice.
        return nullptr;
    // This switch and the one in free_node_ptr list the same eighteen kinds. A kind that falls
    // through to here is also not freed there, so sharing the pointer between copy and original
    // keeps both frees harmless.
    default:
        // Records that no node owns are referred to, not copied.
        return data;
    }
}

}  // namespace

// Builds the copy node with the original's kind and name and no data, then fills in the data
// through copyRecord. If the record cannot be copied, the node is still returned, with null data
// and no error.
NodePtr* copy_node_ptr(const NodePtr* node)
{
    if (!node)
        return nullptr;
    NodePtr* copy = create_node_ptr(node->kind, nullptr, node->name);
    if (copy)
        copy->data = copyRecord(node->kind, node->data);
    return copy;
}

// create_menu_node is given the original's item count but no items. Each slot is then filled with
// a duplicated name, the kind, and a copy of the record. A nested MENU goes back through
// copyRecord to this function, so a whole subtree is copied. Only the deep free (free_node_ptr
// passes 1) releases those nested menus again.
MenuNode* copy_menu_node(const MenuNode* menu)
{
    if (!menu)
        return nullptr;
    MenuNode* copy = create_menu_node(menu->label, menu->tag, menu->prompt, menu->help,
                                      menu->next, menu->no_of_items, nullptr);
    if (!copy)
        return nullptr;
    for (int i = 0; i < menu->no_of_items; ++i) {
        const NodePtr& item = menu->items[i];
        copy->items[i].name = dup_string(item.name);
        copy->items[i].kind = item.kind;
        copy->items[i].data = copyRecord(item.kind, item.data);
    }
    return copy;
}

ListNode* copy_list_node(const ListNode* list)
{
    if (!list)
        return nullptr;
    // The copy is made with the original's item count. Its items are then filled one index at a
    // time from the original's texts, using set_list_item.
    ListNode* copy = create_list_node(list->label, list->description, list->tag, list->help,
                                      list->defaultItem, list->no_of_items);
    if (!copy)
        return nullptr;
    for (int i = 0; i < list->no_of_items; ++i) {
        const ListItem& item = list->items[i];
        set_list_item(copy, i, item.label, item.description, item.value, item.printer_code,
                      item.next_ptr);
    }
    return copy;
}

StringNode* copy_string_node(const StringNode* node)
{
    if (!node)
        return nullptr;
    // current and previous, which free_string_node frees, are not among the values passed. The
    // copy starts with whatever create_string_node gives them.
    return create_string_node(node->title, node->description, node->tag, node->help, node->next,
                              node->default_string, node->valid_type, node->includeCharSet,
                              node->excludeCharSet, node->max_length, node->validation,
                              node->p_code);
}

NumberNode* copy_number_node(const NumberNode* node)
{
    if (!node)
        return nullptr;
    // value_text, which free_number_node frees, is not passed. The copy's value_text is whatever
    // create_number_node sets.
    return create_number_node(node->title, node->description, node->tag, node->help, node->next,
                              node->default_value, node->decimal_places, node->minimum,
                              node->maximum, node->validation, node->printer_code,
                              node->number_type);
}

TextRow* copy_text_row(const TextRow* row)
{
    return row ? create_text_row(row->label, row->tag, row->value) : nullptr;
}

PddNode* copy_pdd_node(const PddNode* node)
{
    if (!node)
        return nullptr;
    // Each text is handed over as a new dup_string duplicate. The three specials are passed by
    // value.
    return create_pdd_node(dup_string(node->tag), dup_string(node->init_sequence),
                           dup_string(node->third), dup_string(node->init_mode),
                           dup_string(node->end_string), dup_string(node->string1),
                           dup_string(node->string2), dup_string(node->string3), node->special1,
                           node->special2, node->special3);
}

DddNode* copy_ddd_node(const DddNode* node)
{
    return node ? create_ddd_node(node->tag, node->transport) : nullptr;
}

// Does nothing when either pointer is null. The kind is always copied. For the three known kinds,
// the 4-byte ip is copied too, with port_char for QV_ADDR_PORT_CHAR and port for
// QV_ADDR_PORT_NUMBER. For any other kind, the target's remaining fields keep their old values.
void copy_address(AdapterAddress* target, const AdapterAddress* source)
{
    if (!target || !source)
        return;
    target->kind = source->kind;
    if (source->kind == QV_ADDR_PORT_CHAR) {
        memcpy(target->ip, source->ip, 4);
        target->port_char = source->port_char;
    } else if (source->kind == QV_ADDR_PORT_NUMBER) {
        // A numbered port keeps its address and port too.
        memcpy(target->ip, source->ip, 4);
        target->port = source->port;
    } else if (source->kind == QV_ADDR_HOST) {
        memcpy(target->ip, source->ip, 4);
    }
}

// ---- frees ---------------------------------------------------------------------

void free_node_ptr(NodePtr* node, int embedded)
{
    if (!node)
        return;
    // Frees the record by kind, then the name. A MENU record is freed deep, so a node owns its
    // whole submenu.
    if (node->data) {
        switch (node->kind) {
        case MENU: free_menu_node(static_cast<MenuNode*>(node->data), 1); break;
        case SCLIST:
        case DYNLIST: free_list_node(static_cast<ListNode*>(node->data)); break;
        case STRING: free_string_node(static_cast<StringNode*>(node->data)); break;
        case NUMBER: free_number_node(static_cast<NumberNode*>(node->data)); break;
        case MESSAGE: free_message_node(static_cast<MessageNode*>(node->data)); break;
        case PDD: free_pdd_node(static_cast<PddNode*>(node->data)); break;
        case DDD: free_ddd_node(static_cast<DddNode*>(node->data)); break;
        case TEXT_ROW: free_text_row(static_cast<TextRow*>(node->data)); break;
        case PANEL: free_panel_node(static_cast<PanelNode*>(node->data)); break;
        case STATUS: free_status_node(static_cast<StatusNode*>(node->data)); break;
        case PRINTER: free_printer_node(static_cast<PrinterNode*>(node->data)); break;
        case FULL_GUI: free_full_gui_node(static_cast<FullGuiNode*>(node->data)); break;
        case FUNCTION_ITEM: free_function_item(static_cast<FunctionItem*>(node->data)); break;
        case ARRAY_END: free_array_end_item(static_cast<ArrayEndItem*>(node->data)); break;
        case ARRAY_INDEX: free_array_index_item(static_cast<ArrayIndexItem*>(node->data)); break;
        case SCREEN: free_screen_state(static_cast<ScreenState*>(node->data)); break;
        case LED: free_led_state(static_cast<LedState*>(node->data)); break;
        default: break;  // records owned elsewhere
        }
    }
    free(node->name);
    // An embedded node is an element of an array, such as a menu's items, and is not freed on its
    // own. Instead it is reset to EMPTY_NODE with null name and data, so freeing it a second time
    // finds nothing to free.
    if (embedded) {
        node->name = nullptr;
        node->data = nullptr;
        node->kind = EMPTY_NODE;
    } else {
        free_memory(node);
    }
}

// Frees the menu's five texts, then each item, then the item array and the menu. With deep set,
// every item goes through free_node_ptr. Without it, only the kinds listed below lose their
// records.
void free_menu_node(MenuNode* menu, int deep)
{
    if (!menu)
        return;
    free(menu->label);
    free(menu->prompt);
    free(menu->tag);
    free(menu->help);
    free(menu->next);
    // The items check lets a menu that has a count but no item array free only its texts.
    for (int i = 0; i < menu->no_of_items && menu->items; ++i) {
        NodePtr& item = menu->items[i];
        if (deep) {
            free_node_ptr(&item, 1);
            continue;
        }
        // Shallow: the records of menus (shared in database trees) stay.
        switch (item.kind) {
        case SCLIST:
        case DYNLIST:
        case STRING:
        case NUMBER:
        case MESSAGE:
        case PDD:
        case DDD:
        case TEXT_ROW:
        case FUNCTION_ITEM:
        case ARRAY_END:
        case ARRAY_INDEX:
            free_node_ptr(&item, 1);
            break;
        // MENU, PANEL, STATUS, PRINTER, FULL_GUI, SCREEN, LED and unknown kinds keep their
        // records. Only the item's name is freed.
        default:
            free(item.name);
            break;
        }
    }
    free_memory(menu->items);
    free_memory(menu);
}

void free_node_list(NodeList* list)
{
    if (!list)
        return;
    // Frees the index and the item array, but not the items themselves. A caller that owns the
    // items frees them first, as free_printer_node does with its children.
    free_node_index(list);
    free(list->items);
    free_memory(list);
}

// Frees an item's five strings but not the item. free_list_node uses it on elements of its array,
// while free_list_item also frees a separately allocated item.
void free_list_item_texts(ListItem* item)
{
    if (!item)
        return;
    free(item->label);
    free(item->description);
    free(item->value);
    free(item->printer_code);
    free(item->next_ptr);
}

void free_list_item(ListItem* item)
{
    free_list_item_texts(item);
    free_memory(item);
}

void free_list_node(ListNode* list)
{
    if (!list)
        return;
    free(list->label);
    free(list->description);
    free(list->tag);
    free(list->help);
    // The items check stops a list that has no array from being walked.
    for (int i = 0; i < list->no_of_items && list->items; ++i)
        free_list_item_texts(&list->items[i]);
    free_memory(list->items);
    free_memory(list);
}

void free_string_node(StringNode* node)
{
    if (!node)
        return;
    // Some of these fields may be null, for example current and previous on a copy. free ignores
    // null pointers, so each field is passed to it unchecked.
    for (char* text : {node->title, node->description, node->tag, node->help, node->next,
                       node->default_string, node->includeCharSet, node->excludeCharSet,
                       node->validation, node->p_code, node->current, node->previous})
        free(text);
    free_memory(node);
}

void free_number_node(NumberNode* node)
{
    if (!node)
        return;
    for (char* text : {node->title, node->description, node->tag, node->help, node->next,
                       node->validation, node->printer_code, node->value_text})
        free(text);
    free_memory(node);
}

void free_message_node(MessageNode* node)
{
    if (!node)
        return;
    free(node->text);
    free(node->extra);
    free_memory(node);
}

void free_pdd_node(PddNode* node)
{
    if (!node)
        return;
    for (char* text : {node->tag, node->init_sequence, node->third, node->init_mode,
                       node->end_string, node->string1, node->string2, node->string3})
        free(text);
    free_memory(node);
}

void free_ddd_node(DddNode* node)
{
    if (!node)
        return;
    free(node->tag);
    free(node->transport);
    free_memory(node);
}

void free_text_row(TextRow* row)
{
    if (!row)
        return;
    free(row->label);
    free(row->tag);
    free(row->value);
    free_memory(row);
}

void free_function_item(FunctionItem* item)
{
    if (!item)
        return;
    free(item->label);
    free(item->function);
    free_memory(item);
}

void free_array_index_item(ArrayIndexItem* item)
{
    if (!item)
        return;
    free(item->description);
    free(item->name);
    free_memory(item);
}

void free_array_end_item(ArrayEndItem* item)
{
    if (!item)
        return;
    free(item->description);
    free(item->name);
    free_memory(item);
}

void free_screen_state(ScreenState* state)
{
    if (!state)
        return;
    free(state->blink_off);
    free(state->full);
    free_memory(state);
}

void free_led_state(LedState* state)
{
    // A LED state holds no strings, so only the state itself is freed.
    free_memory(state);
}

void free_host_record(HostRecord* record)
{
    if (!record)
        return;
    // h_name and each name-like field below are released through the buffer that bytes() returns.
    free(record->h_name.bytes());
    // Only the first address entry is freed before the list. Any other entry must lie inside that
    // first block, or it is never freed.
    if (record->h_addr_list)
        free(record->h_addr_list[0]);
    free(record->h_addr_list);
    free_memory(record);
}

void free_printer_info(PrinterInfo* info)
{
    if (!info)
        return;
    free(info->name.bytes());
    free(info->model_name.bytes());
    free(info->read_community.bytes());
    free(info->write_community.bytes());
    free_memory(info);
}

void free_printer_node(PrinterNode* printer)
{
    if (!printer)
        return;
    free_host_record(printer->host);
    free_printer_info(printer->info);
    free(printer->error_text.bytes());
    // Children run from 0 to last, inclusive. Each one is a separately allocated node, freed with
    // embedded 0, before free_node_list releases the index and the array.
    if (printer->children)
        for (int i = 0; i <= printer->children->last; ++i)
            free_node_ptr(printer->children->items[i], 0);
    free_node_list(printer->children);
    free_memory(printer);
}

void free_panel_node(PanelNode* panel)
{
    if (!panel)
        return;
    // The panel is passed to forget_panel_node while all its fields are still in place. Its text
    // and attributes are freed only afterwards.
    forget_panel_node(panel);
    free(panel->text.bytes());
    free(panel->attributes);
    free_memory(panel);
}

void free_status_node(StatusNode* status)
{
    if (!status)
        return;
    free_node_list(status->primary);
    free_node_list(status->informational);
    free_memory(status);
}

// The pictures list is released through free_node_list, which leaves its items alone. The config
// goes through free_printer_config.
void free_full_gui_node(FullGuiNode* record)
{
    if (!record)
        return;
    free_node_list(record->pictures);
    free_printer_config(record->config);
    free_memory(record);
}

// Frees the five arrays of a printer configuration, then the configuration's own texts. For
// inputs, outputs, supplies and heads, each non-null entry loses its text and then the entry
// itself. Null entries are skipped. Options hold strings in place, so only their buffers are
// freed. The arrays are freed after their entries, and before the name, NPA revision and serial
// number.
void free_printer_config(PrinterConfig* c)
{
    if (!c)
        return;
    if (c->inputs)
        for (int i = 0; i < c->inputs->count; ++i)
            if (c->inputs->items[i]) {
                free(c->inputs->items[i]->name.bytes());
                free_memory(c->inputs->items[i]);
            }
    if (c->outputs)
        for (int i = 0; i < c->outputs->count; ++i)
            if (c->outputs->items[i]) {
                free(c->outputs->items[i]->name.bytes());
                free_memory(c->outputs->items[i]);
            }
    if (c->options)
        for (int i = 0; i < c->options->count; ++i)
            free(c->options->items[i].bytes());
    if (c->supplies)
        for (int i = 0; i < c->supplies->count; ++i)
            if (c->supplies->items[i]) {
                free(c->supplies->items[i]->text.bytes());
                free_memory(c->supplies->items[i]);
            }
    if (c->heads)
        for (int i = 0; i < c->heads->count; ++i)
            if (c->heads->items[i]) {
                free(c->heads->items[i]->description.bytes());
                free_memory(c->heads->items[i]);
            }
    // The arrays go only after every entry has been read and freed through them.
    free_memory(c->inputs);
    free_memory(c->outputs);
    free_memory(c->options);
    free_memory(c->supplies);
    free_memory(c->heads);
    free(c->name.bytes());
    free(c->npa_revision.bytes());
    free(c->serial_number.bytes());
    free_memory(c);
}
