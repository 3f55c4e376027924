// Services of the menu engine that start-up, the option interpreter and the
// display-mode layer call, gathered in one header: the engine's state,
// steps and loops, its tables, the node values, the loading of printers
// and the list and change commands. Nothing of the engine is pending any
// more; the header keeps its name for its callers.
#pragma once

struct NodePtr;
struct NodeList;

#include "engine/install_walk.h"
#include "engine/navigation.h"
#include "engine/next_functions.h"
#include "engine/print_servers.h"
#include "engine/validators.h"
#include "model/node_values.h"
#include "model/printer_load.h"
#include "model/validated_host.h"
#include "runtime/program_exit.h"
