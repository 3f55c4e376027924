// Protocol trace of the client library: the trace mask and trace file, hex
// and header dumps, command names, the name tables of the printer-entry
// trace, and the status-report texts. Secrets (communities, the adapter
// password) are masked wherever a trace would show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "client/status_report.h"
#include "runtime/outside_field.h"

// Trace mask bits.
enum TraceBit : uint32_t {
    TRACE_ENTRIES = 0x02,       // printer entries, table searches, Press button
    TRACE_TABLES = 0x04,        // table contents during searches
    TRACE_PACKETS = 0x08,       // datagrams sent, resent, received
    TRACE_TIMEOUTS = 0x10,      // transmit time-outs
    TRACE_TAGS = 0x80,          // tag definitions and values
    TRACE_PANEL = 0x8000,       // Current panel replies
    TRACE_STATUS = 0x80000,     // Current status replies
};

// The trace mask is the program's DebugLevel word and the trace stream
// the program's trace file (runtime/trace_file.h); 0 means no tracing.
// True when the mask has any of the bits and the trace file is open.
bool qv_tracing(uint32_t bits);
// The trace stream, or null while none is open.
FILE* qv_trace();

// Opens the trace file: "-" is standard output, any other name is created
// or emptied (never through a symbolic link). Does nothing with mask 0.
// 0 on success; -1 (a line on standard output, no trace) when it cannot be
// opened.
int open_trace_file(const char* name);
void close_trace_file();

const char* trace_time_string();
void trace_char(unsigned char byte);
void trace_hex_dump(const unsigned char* data, size_t length, int with_text);
// As trace_hex_dump, but shows the bytes inside the secret ranges (pairs of
// begin and end offsets, relative to data) as '*'.
void trace_hex_dump_masked(const unsigned char* data, size_t length, int with_text,
                           const size_t* ranges, size_t range_count);
const char* byte_to_bit_string(uint8_t byte);
void trace_header(const unsigned char* header);
void print_header(const unsigned char* header);
const char* command_name(unsigned command, unsigned sub_command);
void printer_model_name(unsigned code);
void adapter_model_name(unsigned type);
void print_feature_flags(unsigned bits);
// The text made visible by the rule of runtime/visible.h as \xHH, its own
// backslashes written "\\" (so that a text typed "\x1b" never passes for the
// byte it names), for texts from the network written to the trace or
// standard output. The result lives until the eighth call after it; null
// gives "(null)".
const char* qv_visible(const char* text);
inline const char* qv_visible(OutsideRef text) { return qv_visible(text.bytes()); }
// The same, with no text written as an empty one.
inline const char* qv_visible_or_empty(OutsideRef text)
{
    return qv_visible(text.bytes() ? text.bytes() : "");
}
// The text a trace writes in place of a secret.
extern const char* const TRACE_SECRET;

// Secret byte ranges of a message body: request bodies of Add and Change
// printer, adapter-variable writes and tag-value writes; Printer entry
// replies, adapter data replies and Tag vars replies. ranges receives
// begin/end pairs (at most max_ranges pairs); returns the pair count. data
// is the message from its first byte (length bytes of it are known).
size_t qv_secret_ranges(unsigned command, unsigned sub_command, bool request,
                        const unsigned char* data, size_t length,
                        size_t* ranges, size_t max_ranges);
// Secret ranges of a tag-value data stream (string values of secret tags),
// shifted by offset; returns the pair count.
size_t qv_tag_stream_secrets(const unsigned char* stream, size_t length, size_t offset,
                             size_t* ranges, size_t max_ranges);
// True when a tag of this name holds a secret (a community or password).
bool qv_secret_tag_name(const char* name);

// --- status-report texts ---
void trace_current_status(const unsigned char* data, size_t length);
// Renders a decoded report into text (at most size - 1 characters); the
// status text of the trace. Returns text.
char* trace_status_text(const StatusReport* report, char* text, size_t size);
const char* supply_color_name(unsigned id);
