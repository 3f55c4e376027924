// Services of the menu engine that start-up, the option interpreter and the
// display-mode layer call. The list and change commands are not built yet:
// they say so and fail (engine/pending.cpp); so do the printer lists of the
// data model (model/pending.cpp).
#pragma once

struct NodePtr;
struct NodeList;

// The engine's state, steps and loops, its tables and the node values are
// built; their headers come in here so that callers keep compiling.
#include "engine/navigation.h"
#include "engine/next_functions.h"
#include "engine/validators.h"
#include "model/node_values.h"
#include "model/pending.h"

// ---- list and change commands (not built yet) ------------------------------------
int listPrintServers();
int changePrintServers();

// Says that what is not built yet, then ends the program with -1.
[[noreturn]] void NotBuiltYet(const char* what);
