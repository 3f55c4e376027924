// The index of a node list's printer rows by printer number. It keeps, for
// each number, the first position of a row with it and how many rows have
// it, and the shape of the list it was kept for (its last position and its
// array): a list changed behind the operations' back (emptied or filled by
// hand) no longer has that shape, and a hit is checked against the row it
// names; either way the index is made again from the list.
#include "model/node_index.h"

#include <unordered_map>

struct NodeListIndex {
    struct Slot {
        int position;  // the first row of the number
        int count;     // rows of the number
    };
    std::unordered_map<uint32_t, Slot> slots;
    int last = -1;
    NodePtr** items = nullptr;
    bool stale = false;
};

namespace {

unsigned long builds = 0;

// The printer record of a printer row, or null.
const PrinterNode* listed(const NodePtr* node)
{
    return node && node->kind == PRINTER && node->data ? static_cast<const PrinterNode*>(node->data)
                                                       : nullptr;
}

void keepShape(NodeListIndex* index, const NodeList* list)
{
    index->last = list->last;
    index->items = list->items;
    index->stale = false;
}

// A row of the number at position, after every row the index holds.
void add(NodeListIndex* index, uint32_t number, int position)
{
    auto found = index->slots.find(number);
    if (found == index->slots.end())
        index->slots.emplace(number, NodeListIndex::Slot{position, 1});
    else
        ++found->second.count;
}

NodeListIndex* build(NodeList* list)
{
    if (list->index == nullptr)
        list->index = new NodeListIndex;
    NodeListIndex* index = list->index;
    ++builds;
    index->slots.clear();
    index->slots.reserve(size_t(list->last + 1));
    for (int i = 0; i <= list->last; ++i)
        if (const PrinterNode* printer = listed(list->items[i]))
            add(index, printer->number, i);
    keepShape(index, list);
    return index;
}

// The list's index, made again when the list no longer has its shape.
NodeListIndex* current(NodeList* list)
{
    NodeListIndex* index = list->index;
    if (index == nullptr || index->stale || index->last != list->last ||
        index->items != list->items)
        return build(list);
    return index;
}

// An index kept in step with the list before its change, or null (none,
// or one that is out of step: it will be made again at its next use).
NodeListIndex* inStep(NodeList* list, int lastBefore)
{
    NodeListIndex* index = list->index;
    if (index == nullptr || index->stale)
        return nullptr;
    if (index->last != lastBefore) {
        index->stale = true;
        return nullptr;
    }
    return index;
}

}  // namespace

int find_number_position(NodeList* list, uint32_t number, int* occurrences)
{
    if (occurrences)
        *occurrences = 0;
    if (list == nullptr)
        return -1;
    // A second try after a hit that names another row: the list was changed
    // in place, and the index made again from it answers.
    for (int attempt = 0; attempt < 2; ++attempt) {
        NodeListIndex* index = current(list);
        auto found = index->slots.find(number);
        if (found == index->slots.end())
            return -1;
        int position = found->second.position;
        const PrinterNode* printer = position <= list->last ? listed(list->items[position]) : nullptr;
        if (printer && printer->number == number) {
            if (occurrences)
                *occurrences = found->second.count;
            return position;
        }
        index->stale = true;
    }
    return -1;
}

void index_appended(NodeList* list)
{
    NodeListIndex* index = list ? inStep(list, list->last - 1) : nullptr;
    if (index == nullptr)
        return;
    if (const PrinterNode* printer = listed(list->items[list->last]))
        add(index, printer->number, list->last);
    keepShape(index, list);
}

void index_removed(NodeList* list, int position, const NodePtr* node)
{
    NodeListIndex* index = list ? inStep(list, list->last + 1) : nullptr;
    if (index == nullptr)
        return;
    // The rows after the removed one moved down one place: so did the first
    // position of each number that was there.
    for (int j = position; j <= list->last; ++j) {
        const PrinterNode* printer = listed(list->items[j]);
        if (printer == nullptr)
            continue;
        auto found = index->slots.find(printer->number);
        if (found != index->slots.end() && found->second.position == j + 1)
            found->second.position = j;
    }
    const PrinterNode* gone = listed(node);
    auto found = gone ? index->slots.find(gone->number) : index->slots.end();
    if (found != index->slots.end()) {
        if (--found->second.count == 0) {
            index->slots.erase(found);
        } else if (found->second.position == position) {
            // The first row of the number went: the next one is the first.
            for (int j = position; j <= list->last; ++j) {
                const PrinterNode* printer = listed(list->items[j]);
                if (printer && printer->number == gone->number) {
                    found->second.position = j;
                    break;
                }
            }
        }
    }
    keepShape(index, list);
}

void reindex_node_list(NodeList* list)
{
    if (list && list->index)
        list->index->stale = true;
}

unsigned long node_index_builds()
{
    return builds;
}

void free_node_index(NodeList* list)
{
    if (list) {
        delete list->index;
        list->index = nullptr;
    }
}
