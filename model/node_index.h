// The index of a node list's printer rows by printer number: a hash map
// beside the list (number -> first position, rows of that number), made on
// the list's first lookup by number and kept by the list's operations, so
// that a reply finds its printer in constant time in a list of any length.
#pragma once

#include <cstdint>

#include "model/nodes.h"

// The first position of a printer row (kind 14) with that number, or -1;
// *occurrences (may be null) receives how many rows of the list have it.
int find_number_position(NodeList* list, uint32_t number, int* occurrences = nullptr);

// Upkeep by the operations of model/node_lists.cpp (nothing for a list that
// has no index yet):
// the node at the list's last position was appended;
void index_appended(NodeList* list);
// node was taken out of position and the later rows moved down one place
// (the list's last position already lowered).
void index_removed(NodeList* list, int position, const NodePtr* node);

// The list changed in place (rows reordered, a listed printer renumbered):
// the index is made again at its next use.
void reindex_node_list(NodeList* list);
void free_node_index(NodeList* list);
// Indexes made so far, on first use or again (tests: the upkeep keeps an
// index in step without making it again).
unsigned long node_index_builds();
