// Debug trace of the discovery program: the "-d" mask is the runtime's
// DebugLevel word and the trace stream its trace file ("-f"; "-" is standard
// output), which the client library traces into as well. Text from the
// network is written with its control characters made visible.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

enum TraceBits : unsigned {
    TRACE_NPA = 0x1,
    TRACE_SNMP = 0x2,
    TRACE_SNMP_SELECT_END = 0x4,
    TRACE_PROBE = 0x8,
    TRACE_SNMP_SELECT = 0x10,
    TRACE_EVENTS = 0x200,
    TRACE_NPA_CLIENT = 0x2000,
    TRACE_ALLOC = 0x20000,
};

bool trace_on(unsigned bits);
void trace_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace_hex(const unsigned char* data, size_t length);

// The text made visible by the rule of runtime/visible.h as "\xNN".
std::string visible_text(const char* text, size_t length);
