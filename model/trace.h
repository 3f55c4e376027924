// Debug switches and the trace sink of the data model. DebugLevel ("-debug")
// and IsNoCache ("-nocache") belong to the runtime's start-up.
#pragma once

#include <cstdio>

#include "runtime/startup_state.h"
#include "runtime/trace_file.h"

// Where the model's debug traces go (the program's trace file); null: none.
extern FILE* ModelTraceFile;
void model_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
