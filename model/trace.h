// Debug switches and the trace sink of the data model. DebugLevel and
// IsNoCache belong to the program's start-up; the model supplies weak
// defaults (0) so that tools linking only the model need nothing more.
#pragma once

#include <cstdio>

extern int DebugLevel;
int IsNoCache();

// Where the model's debug traces go (the program's trace file); null: none.
extern FILE* ModelTraceFile;
void model_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
