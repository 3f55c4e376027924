// The main program's debug level and trace file ("-debug"). The trace file
// is opened with the user's own rights and never through a symbolic link.
#pragma once

#include <cstdio>

extern int DebugLevel;

// "-" is standard output; any other name is created or emptied (O_NOFOLLOW).
// Nothing happens while DebugLevel is 0. 0, or -1 when the file could not be
// opened (tracing then goes nowhere).
int OpenTraceFile(const char* name);
void CloseTraceFile();
FILE* TraceFile();
// Writes one formatted line to the trace file while DebugLevel is not 0.
void TraceLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
