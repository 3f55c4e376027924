// Debug switches and trace sink of the data model, with weak defaults that
// the program's start-up replaces.
#include "model/trace.h"

#include <cstdarg>

__attribute__((weak)) int DebugLevel = 0;

__attribute__((weak)) int IsNoCache()
{
    return 0;
}

FILE* ModelTraceFile = nullptr;

void model_trace(const char* format, ...)
{
    if (!ModelTraceFile)
        return;
    va_list ap;
    va_start(ap, format);
    vfprintf(ModelTraceFile, format, ap);
    va_end(ap);
}
