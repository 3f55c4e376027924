// Node lists and the items of menus: growable arrays of node references
// (lists) and of embedded nodes (menu items), both growing by 10 slots.
#include <cstdlib>
#include <cstring>

#include "model/node_index.h"
#include "model/nodes.h"
#include "model/trace.h"
#include "runtime/nls.h"

namespace {

constexpr int GROWTH = 10;

void growthFailed(int line)
{
    NLSShow(msg::GENInternalMemoryError, MESSAGE_ERROR, "IME", nullptr, "pnpmem", line);
}

}  // namespace

NodePtr* create_node_ptr(int kind, void* data, const char* name)
{
    // Only the name is copied; data is stored as given, so the node refers to its record without a
    // copy of it.
    NodePtr* node = static_cast<NodePtr*>(alloc_memory(sizeof(NodePtr)));
    if (!node) {
        if (DebugLevel)
            printf("Malloc failed in file %s at line %d\n", "pnpmem", __LINE__);
        return nullptr;
    }
    node->name = dup_string(name);
    node->kind = kind;
    node->data = data;
    return node;
}

NodeList* create_node_list(int n)
{
    // A request for fewer than 10 slots, 0 included, still gets 10.
    if (n < GROWTH)
        n = GROWTH;
    NodeList* list = static_cast<NodeList*>(alloc_memory(sizeof(NodeList)));
    if (!list)
        return nullptr;
    list->items = static_cast<NodePtr**>(calloc(size_t(n), sizeof(NodePtr*)));
    if (!list->items) {
        growthFailed(__LINE__);
        free_memory(list);
        return nullptr;
    }
    // last is the highest used position, so -1 marks an empty list; index stays null until
    // find_number_position first needs it.
    list->last = -1;
    list->capacity = n;
    list->index = nullptr;
    return list;
}

int append_node_list(NodeList* list, NodePtr* node)
{
    if (!list)
        return -1;
    // A full list grows by 10: capacity 10 with last 9 becomes 20 before the node goes into
    // position 10. If growth fails, the list keeps its old array and contents.
    if (list->last + 1 >= list->capacity && reserve_node_list(list, list->capacity + GROWTH) != 0)
        return -1;
    list->items[++list->last] = node;
    // The index is told only after last is raised, since it checks that its kept shape matches
    // last - 1.
    index_appended(list);
    return 0;
}

int reserve_node_list(NodeList* list, int n)
{
    if (!list)
        return -1;
    if (n <= list->capacity)
        return 0;
    // A failed realloc leaves the old array in place, so the list stays whole; a request at or
    // below the capacity never shrinks it.
    NodePtr** items = static_cast<NodePtr**>(realloc(list->items, sizeof(NodePtr*) * size_t(n)));
    if (!items) {
        growthFailed(__LINE__);
        return -1;
    }
    // New slots are nulled to match the ones calloc gave.
    for (int i = list->capacity; i < n; ++i)
        items[i] = nullptr;
    list->items = items;
    list->capacity = n;
    return 0;
}

NodePtr* pop_node_list(NodeList* list)
{
    if (!list || list->last < 0)
        return nullptr;
    NodePtr* node = list->items[list->last];
    list->items[list->last--] = nullptr;
    // The slot is cleared and last lowered first: index_removed expects the lowered last and gets
    // the old last position as last + 1.
    index_removed(list, list->last + 1, node);
    return node;
}

namespace {

// Removes slot i, moving the later nodes down one slot.
NodePtr* removeSlot(NodeList* list, int i)
{
    NodePtr* node = list->items[i];
    const int position = i;
    for (; i < list->last; ++i)
        list->items[i] = list->items[i + 1];
    list->items[list->last--] = nullptr;
    // index_removed gets the node's first position, which the loop has since moved past, with last
    // already lowered as it requires.
    index_removed(list, position, node);
    return node;
}

}  // namespace

void remove_node_by_data(NodeList* list, const void* record)
{
    if (!list)
        return;
    // Only the first node whose data is record is taken out; any later ones stay in the list.
    for (int i = 0; i <= list->last; ++i)
        if (list->items[i] && list->items[i]->data == record) {
            removeSlot(list, i);
            return;
        }
}

NodePtr* remove_printer_by_id(NodeList* list, uint32_t number)
{
    // The index gives the first row with that number, so only that row goes; the caller receives
    // its node.
    int i = find_number_position(list, number);
    return i < 0 ? nullptr : removeSlot(list, i);
}

NodePtr* find_named_node(NodeList* list, const char* name)
{
    if (!list || !name)
        return nullptr;
    // An item with a null name never matches, since compare_strings never returns 0 for a null and
    // a text.
    for (int i = 0; i <= list->last; ++i)
        if (list->items[i] && compare_strings(list->items[i]->name, name) == 0)
            return list->items[i];
    return nullptr;
}

void* find_named_data(NodeList* list, const char* name)
{
    NodePtr* node = find_named_node(list, name);
    return node ? node->data : nullptr;
}

MenuNode* create_menu_node(const char* label, const char* tag, const char* prompt,
                           const char* help, const char* next, int count, NodePtr** children)
{
    if (count <= 0)
        return nullptr;
    MenuNode* menu = static_cast<MenuNode*>(alloc_memory(sizeof(MenuNode)));
    // Both blocks are zero-filled, so the items of null children stay empty; on failure both are
    // freed, free_memory taking a null too.
    NodePtr* items = static_cast<NodePtr*>(alloc_memory(sizeof(NodePtr) * size_t(count)));
    if (!menu || !items) {
        if (DebugLevel)
            printf("Malloc failed in file %s at line %d\n", "pnpmem", __LINE__);
        free_memory(menu);
        free_memory(items);
        return nullptr;
    }
    menu->label = dup_string(label);
    menu->tag = dup_string(tag);
    menu->prompt = dup_string(prompt);
    menu->help = dup_string(help);
    menu->next = dup_string(next);
    menu->no_of_items = count;
    menu->items = items;
    // Each child's name pointer and data move into the embedded item; the child's own block is
    // freed and its entry nulled so the caller cannot free it again.
    if (children)
        for (int i = 0; i < count; ++i) {
            NodePtr* child = children[i];
            if (!child)
                continue;
            items[i].name = child->name;  // the copy and the release of the name fold into a move
            items[i].kind = child->kind;
            items[i].data = child->data;
            free_memory(child);
            children[i] = nullptr;
        }
    return menu;
}

void set_menu_item(MenuNode* menu, int i, const char* name, int kind, void* record)
{
    if (!menu || i < 0 || i >= menu->no_of_items) {
        if (DebugLevel)
            printf("Malloc failed in file %s at line %d\n", "pnpmem", __LINE__);
        return;
    }
    menu->items[i].name = dup_string(name);
    menu->items[i].kind = kind;
    menu->items[i].data = record;
}

int put_menu_item(MenuNode* menu, int last, const NodePtr* node)
{
    if (!menu || !node || last < -1)
        return -1;
    // The item goes at last + 1 and a full menu grows once by 10 zeroed slots: with 10 items, last
    // 9 grows it to 20, but last 25 still lies outside after that growth and is refused below.
    if (last + 1 >= menu->no_of_items) {
        int count = menu->no_of_items + GROWTH;
        NodePtr* items =
            static_cast<NodePtr*>(realloc(menu->items, sizeof(NodePtr) * size_t(count)));
        if (!items) {
            growthFailed(__LINE__);
            return -1;
        }
        memset(items + menu->no_of_items, 0, sizeof(NodePtr) * GROWTH);
        menu->items = items;
        menu->no_of_items = count;
    }
    if (last + 1 >= menu->no_of_items)
        return -1;
    NodePtr& slot = menu->items[last + 1];
    // The item gets its own copy of the name; the record is shared with node, which stays the
    // caller's.
    slot.name = dup_string(node->name);
    slot.kind = node->kind;
    slot.data = node->data;
    return 0;
}

NodePtr* detach_menu_item(MenuNode* menu, int i)
{
    if (!menu || i < 0 || i >= menu->no_of_items)
        return nullptr;
    NodePtr& slot = menu->items[i];
    // The new node copies the name, so the slot's name is freed and the slot emptied; the record
    // passes to the new node as it is.
    NodePtr* node = create_node_ptr(slot.kind, slot.data, slot.name);
    if (!node)
        return nullptr;
    free(slot.name);
    slot = NodePtr{nullptr, EMPTY_NODE, nullptr};
    return node;
}
