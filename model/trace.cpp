// Trace sink of the data model.
#include "model/trace.h"

#include <cstdarg>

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
