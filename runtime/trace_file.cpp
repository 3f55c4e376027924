// Debug level and trace file of the main program.
#include "runtime/trace_file.h"

#include <cstdarg>
#include <cstring>

#include "runtime/output_file.h"
#include "runtime/system_files.h"

// The level that OpenTraceFile and TraceLine test: while it is 0 no file is opened and no line is
// written, so it must be set before OpenTraceFile is called.
int DebugLevel = 0;

namespace {
// Null while tracing goes nowhere; when it is stdout, CloseTraceFile flushes it instead of closing
// it.
FILE* trace = nullptr;
}

SystemFile OpenTraceFile(const char* name)
{
    if (DebugLevel == 0)
        return SYSTEM_FILE_OK;
    // Closes any earlier trace first, so opening again neither leaks the old stream nor closes
    // standard output.
    CloseTraceFile();
    if (name == nullptr || std::strcmp(name, "-") == 0) {
        trace = stdout;
        return SYSTEM_FILE_OK;
    }
    UniqueFd fd;
    SystemFile r = OpenOutputFile(name, OutputStart::Empty, fd);
    if (r != SYSTEM_FILE_OK)
        return r;
    trace = fdopen(fd.get(), "w");
    if (trace == nullptr)
        return SYSTEM_FILE_FAILED;
    // The stream owns the descriptor only once fdopen succeeds; until then fd keeps it, so a
    // failed fdopen still closes it.
    fd.release();
    setvbuf(trace, nullptr, _IOLBF, 0);
    return SYSTEM_FILE_OK;
}

void CloseTraceFile()
{
    if (trace != nullptr && trace != stdout)
        fclose(trace);
    else if (trace == stdout)
        fflush(stdout);
    trace = nullptr;
}

FILE* TraceFile()
{
    return trace;
}

void TraceLine(const char* format, ...)
{
    if (DebugLevel == 0 || trace == nullptr)
        return;
    va_list ap;
    va_start(ap, format);
    vfprintf(trace, format, ap);
    va_end(ap);
    // Flushed after every line, so the file already holds each line that was written if the
    // program ends abruptly.
    fflush(trace);
}
