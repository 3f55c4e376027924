// The main program's debug level and trace file ("-debug"). The trace file
// is opened with the user's own rights, never through a symbolic link and
// never waiting on a FIFO or device (runtime/output_file.h).
#pragma once

#include <cstdio>

// How an open ended (runtime/system_files.h, kept out of this header: X
// headers that come with it define None).
enum SystemFile : int;

extern int DebugLevel;

// "-" is standard output; any other name is created, or emptied when it is a
// regular file. Nothing happens while DebugLevel is 0. Unless SYSTEM_FILE_OK
// tracing goes nowhere (SYSTEM_FILE_REFUSED: LastPathRefusal() says why).
SystemFile OpenTraceFile(const char* name);
void CloseTraceFile();
FILE* TraceFile();
// Writes one formatted line to the trace file while DebugLevel is not 0.
void TraceLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
