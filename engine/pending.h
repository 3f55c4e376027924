// Services of the menu engine that start-up, the option interpreter and the
// display-mode layer call. The list and change commands and the printer lists
// are not built yet: they say so and fail (engine/pending.cpp).
#pragma once

struct NodePtr;
struct NodeList;

// The engine's state, steps and loops, its tables and the node values are
// built; their headers come in here so that callers keep compiling.
#include "engine/navigation.h"
#include "engine/next_functions.h"
#include "engine/validators.h"
#include "model/node_values.h"

// ---- list and change commands (not built yet) ------------------------------------
int listPrintServers();
int changePrintServers();

// Says that what is not built yet, then ends the program with -1.
[[noreturn]] void NotBuiltYet(const char* what);

// ---- printer lists of the data model (not built yet) ------------------------------
int loadPrinterList();
void getPrinterEntries();
void sortAllPrintersByLabel();
