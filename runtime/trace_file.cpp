// Debug level and trace file of the main program.
#include "runtime/trace_file.h"

#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int DebugLevel = 0;

namespace {
FILE* trace = nullptr;
}

int OpenTraceFile(const char* name)
{
    if (DebugLevel == 0)
        return 0;
    CloseTraceFile();
    if (name == nullptr || std::strcmp(name, "-") == 0) {
        trace = stdout;
        return 0;
    }
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0)
        return -1;
    trace = fdopen(fd, "w");
    if (trace == nullptr) {
        close(fd);
        return -1;
    }
    setvbuf(trace, nullptr, _IOLBF, 0);
    return 0;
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
    fflush(trace);
}
