// Keyed lookup in the status tables: per list, a map from name to its first
// node, extended as the list grows at its end.
#include "model/status_index.h"

#include <string_view>
#include <unordered_map>

namespace {

struct Index {
    std::unordered_map<std::string_view, NodePtr*> first;
    int indexed = 0;           // positions 0 .. indexed-1 are in the map
    NodePtr* front = nullptr;  // the nodes then at the first and the last
    NodePtr* back = nullptr;   // of them
};

std::unordered_map<const NodeList*, Index> indexes;
unsigned long builds = 0;

// Whether the index still describes the list's first positions.
bool current(const Index& index, const NodeList* list)
{
    if (index.indexed == 0)
        return true;
    return index.indexed <= list->last + 1 && list->items[0] == index.front &&
           list->items[index.indexed - 1] == index.back;
}

void extend(Index& index, NodeList* list)
{
    if (index.indexed == 0)
        ++builds;
    for (int i = index.indexed; i <= list->last; ++i) {
        NodePtr* node = list->items[i];
        if (node && node->name)
            index.first.emplace(node->name, node);  // the first of a name wins
    }
    index.indexed = list->last + 1;
    index.front = list->items[0];
    index.back = list->items[list->last];
}

}  // namespace

NodePtr* find_status_named(NodeList* list, const char* name)
{
    if (!list || !name)
        return nullptr;
    Index& index = indexes[list];
    if (!current(index, list))
        index = Index{};
    if (index.indexed <= list->last)
        extend(index, list);
    auto it = index.first.find(name);
    return it == index.first.end() ? nullptr : it->second;
}

void reset_status_index()
{
    indexes.clear();
}

unsigned long status_index_builds()
{
    return builds;
}
