// Trace stream of the discovery program and the helpers that write to it.
#include "discovery/trace.h"

#include <cstdarg>
#include <cstring>

#include "runtime/trace_file.h"
#include "runtime/visible.h"

// True only when the mask shares a bit with DebugLevel and a trace file is open, so
// trace_on(TRACE_SNMP | TRACE_PROBE) passes with either bit set.
bool trace_on(unsigned bits)
{
    return (static_cast<unsigned>(DebugLevel) & bits) != 0 && TraceFile() != nullptr;
}

void trace_printf(const char* format, ...)
{
    FILE* trace_stream = TraceFile();
    if (trace_stream == nullptr)
        return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(trace_stream, format, ap);
    va_end(ap);
    // Flushing after each write keeps the trace file current while the program runs.
    std::fflush(trace_stream);
}

void trace_hex(const unsigned char* data, size_t length)
{
    FILE* trace_stream = TraceFile();
    if (trace_stream == nullptr)
        return;
    // Sixteen bytes per row, each row led by its hex offset; 20 bytes give rows "| 0000" with
    // sixteen bytes and "| 0010" with four.
    for (size_t i = 0; i < length; i += 16) {
        std::fprintf(trace_stream, "| %04zx ", i);
        for (size_t j = i; j < i + 16 && j < length; ++j)
            std::fprintf(trace_stream, " %02x", data[j]);
        std::fputc('\n', trace_stream);
    }
    std::fflush(trace_stream);
}

std::string visible_text(const char* text, size_t length)
{
    return MakeVisible(text, length, VisibleForm::Hex);
}
