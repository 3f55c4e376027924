// Services of the menu engine that start-up, the option interpreter and the
// display-mode layer call. The list and change commands are not built yet:
// they say so and fail (engine/pending.cpp); so do the printer lists of the
// data model (model/pending.cpp).
#pragma once

struct NodePtr;
struct NodeList;

// The engine's state, steps and loops, its tables and the node values are
// built; their headers come in here so that callers keep compiling.
#include "engine/install_walk.h"
#include "engine/navigation.h"
#include "engine/next_functions.h"
#include "engine/validators.h"
#include "model/node_values.h"
#include "model/printer_load.h"
#include "model/validated_host.h"
#include "runtime/program_exit.h"

// ---- list and change commands (not built yet) ------------------------------------
int listPrintServers();
int changePrintServers();
