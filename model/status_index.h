// Keyed lookup in the status tables: a hash map by name beside each list
// (the tables by name, a table's entries by key), so that a status report
// finds its entries in constant time whatever the tables hold.
#pragma once

#include "model/nodes.h"

// The first node of list named name, or null. The list may only grow at its
// end between lookups (the status tables and their entries do): what was
// appended since the last lookup is indexed on the next; a list changed
// otherwise is indexed again.
NodePtr* find_status_named(NodeList* list, const char* name);
// Forgets every index (the tables were freed).
void reset_status_index();
// Indexes made from the start so far (tests: appends extend an index).
unsigned long status_index_builds();
