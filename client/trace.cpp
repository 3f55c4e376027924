// Protocol trace: trace file, hex dumps, the packet-header dump, command
// names and the name tables of the printer-entry trace.
//
// Packet header (17 bytes; numbers big-endian):
//   0 magic 0xBA | 1-2 length | 3-4 flags | 5-6 seq | 7-8 cli_ident |
//   9-10 srv_ident | 11-14 reserved | 15 command | 16 sub-command
#include "client/trace.h"

#include <cstring>
#include <ctime>
#include <string>

#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/system_files.h"
#include "runtime/trace_file.h"
#include "runtime/visible.h"

// A fixed text, the same whatever the secret it replaces, so a trace shows neither a secret's
// bytes nor its length.
const char* const TRACE_SECRET = "********";

// Both tests must pass: with DebugLevel 0x88 and bits TRACE_TAGS (0x80) the mask test succeeds,
// but the result is still false until a trace file is open.
bool qv_tracing(uint32_t bits)
{
    return ((uint32_t)DebugLevel & bits) != 0 && TraceFile() != nullptr;
}

FILE* qv_trace()
{
    return TraceFile();
}

// With DebugLevel 0 nothing is opened and 0 is returned, so callers see success. A path refusal is
// reported through ShowPathRefused. Any other failure prints the name in its terminal-safe form.
int open_trace_file(const char* name)
{
    if (DebugLevel == 0)
        return 0;
    switch (OpenTraceFile(name)) {
    case SYSTEM_FILE_OK:
        return 0;
    case SYSTEM_FILE_REFUSED:
        ShowPathRefused(MESSAGE_ERROR, "Trace");
        return -1;
    default:
        std::printf("open_trace_file: can't open %s for writing\n", OutsideText(name).terminal().c_str());
        return -1;
    }
}

// Tied to DebugLevel as open_trace_file is, so a file is only closed under the same mask that
// could have opened it.
void close_trace_file()
{
    if (DebugLevel == 0)
        return;
    CloseTraceFile();
}

// Each call takes the next of eight slots, so up to eight results can appear in one printf before
// a slot is reused. The unsigned counter wraps at a multiple of 8, so the rotation stays even
// across the wrap.
const char* qv_visible(const char* text)
{
    static std::string ring[8];
    static unsigned next = 0;
    if (text == nullptr)
        return "(null)";
    std::string& out = ring[next++ % 8];
    out = MakeVisible(text, std::strlen(text), VisibleForm::Quoted);
    return out.c_str();
}

// ctime_r gives 24 characters plus a newline; "%.24s" keeps the 24 and drops the newline. The
// static buffer is shared by all calls, and it is left empty when ctime_r fails.
const char* trace_time_string()
{
    static char text[32];
    time_t now = std::time(nullptr);
    char buffer[64];
    if (ctime_r(&now, buffer) == nullptr) {
        text[0] = 0;
        return text;
    }
    std::snprintf(text, sizeof text, "%.24s", buffer);
    return text;
}

// Writes nothing while no trace file is open; only bytes 32 to 126 pass through unchanged.
void trace_char(unsigned char byte)
{
    FILE* f = TraceFile();
    if (f)
        std::fputc(byte >= 32 && byte < 127 ? byte : '.', f);  // C0, DEL and C1 as '.'
}

// ranges holds count half-open pairs [begin, end). With {4, 8}, offsets 4 to 7 match and 8 does
// not. A count of 0 never reads ranges, so null is accepted then.
static bool in_ranges(size_t offset, const size_t* ranges, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (offset >= ranges[2 * i] && offset < ranges[2 * i + 1])
            return true;
    return false;
}

// Writes 16 bytes per row, hex first, then an optional text column. Length 20 gives a full row,
// then a row of 4 bytes padded with 12 blanks. Nothing is written for DebugLevel 0, no trace file,
// or empty data.
void trace_hex_dump_masked(const unsigned char* data, size_t length, int with_text,
                           const size_t* ranges, size_t range_count)
{
    FILE* f = TraceFile();
    if (DebugLevel == 0 || f == nullptr || length == 0)
        return;
    for (size_t row = 0; row < length; row += 16) {
        size_t n = length - row < 16 ? length - row : 16;
        std::fputs("| ", f);
        // The loop always runs to 16, so short rows keep the text column aligned.
        for (size_t i = 0; i < 16; ++i) {
            if (i < n) {
                // A masked byte shows "**" instead of its hex value, so no nibble of a secret
                // reaches the trace.
                if (in_ranges(row + i, ranges, range_count))
                    std::fputs("** ", f);
                else
                    std::fprintf(f, "%02x ", data[row + i]);
            } else {
                std::fputs("   ", f);
            }
        }
        // Only the exact value 1 adds the text column; any other nonzero value leaves it out.
        if (with_text == 1) {
            std::fputc('\t', f);
            for (size_t i = 0; i < n; ++i)
                trace_char(in_ranges(row + i, ranges, range_count) ? '*' : data[row + i]);
        }
        std::fputc('\n', f);
    }
}

// No ranges, so every byte is shown.
void trace_hex_dump(const unsigned char* data, size_t length, int with_text)
{
    trace_hex_dump_masked(data, length, with_text, nullptr, 0);
}

// Most significant bit first: 0x05 gives "00000101". The static buffer is overwritten by the next
// call.
const char* byte_to_bit_string(uint8_t byte)
{
    static char text[9];
    for (int i = 0; i < 8; ++i)
        text[i] = (byte & (0x80 >> i)) ? '1' : '0';
    text[8] = 0;
    return text;
}

namespace {

// A single byte, because only the low byte of the header flags (offset 4) is tested.
struct FlagName {
    uint8_t bit;
    const char* name;
};

// Order of the flag names in header dumps.
const FlagName flag_names[] = {
    {0x01, "ACK"}, {0x02, "FIN"}, {0x40, "DONE"}, {0x04, "RETRANSMIT"},
    {0x08, "CONTINUE"}, {0x10, "ERROR"}, {0x20, "UNSOLICITED"},
};

// Indexed by command 1 to 6. Slot 0 is null, so callers check the range before indexing.
const char* const group_texts[] = {
    nullptr, "Printer list", "Op panel", "Printer status", "Printer", "Adapter", "Server info",
};

// Each table is bounds-checked against its own size. Null comes back for gaps (server slot 6) and
// for unknown values. Commands 4 and 5 share the tag-var codes 240 to 242 but have different reset
// codes.
const char* sub_command_name(unsigned command, unsigned sub)
{
    static const char* const list[] = {nullptr, "Get printer list", "Get printer entry",
        "Add printer", "Remove printer", "Change printer", "Register printer",
        "Unregister printer", "Printer entry", "List of printers", "Refresh printer"};
    static const char* const panel[] = {nullptr, "Get panel", "Lock panel", "Unlock panel",
        "Register panel", "Unregister panel", "Press button", "Current panel"};
    static const char* const status[] = {nullptr, "OLD - Current status",
        "OLD - Register status", "OLD - Unregister status", "Current status",
        "Register status", "Unregister status"};
    static const char* const server[] = {nullptr, "Register client", "Unregister client",
        "Server version", "Get printers and adapters", "Printers and adapters", nullptr,
        "Tag definitions", "Ping client"};
    switch (command) {
    case 1: return sub < 11 ? list[sub] : nullptr;
    case 2: return sub < 8 ? panel[sub] : nullptr;
    case 3: return sub < 7 ? status[sub] : nullptr;
    case 4:
    case 5:
        if (command == 4 && sub == 4)
            return "Reset printer";
        if (command == 5 && sub == 1)
            return "Reset adapter";
        if (sub == 240)
            return "Get tag vars";
        if (sub == 241)
            return "Set tag vars";
        if (sub == 242)
            return "Tag vars";
        return nullptr;
    case 6: return sub < 9 ? server[sub] : nullptr;
    default: return nullptr;
    }
}

struct HeaderFields {
    uint16_t length, flags, seq, cli, srv;
    uint8_t command, sub;
};

// Every 16-bit field is big-endian: bytes 0x01 0x2c at offsets 1 and 2 give length 300. The magic
// byte and the reserved bytes 11 to 14 are not read.
HeaderFields header_fields(const unsigned char* h)
{
    HeaderFields f;
    f.length = (uint16_t)((h[1] << 8) | h[2]);
    f.flags = (uint16_t)((h[3] << 8) | h[4]);
    f.seq = (uint16_t)((h[5] << 8) | h[6]);
    f.cli = (uint16_t)((h[7] << 8) | h[8]);
    f.srv = (uint16_t)((h[9] << 8) | h[10]);
    f.command = h[15];
    f.sub = h[16];
    return f;
}

}  // namespace

// An unnamed sub-command still yields the group followed by ", " and nothing more. The static
// 80-byte text is overwritten by the next call.
const char* command_name(unsigned command, unsigned sub_command)
{
    static char text[80];
    if (command < 1 || command > 6)
        return "UNKNOWN command";
    const char* sub = sub_command_name(command, sub_command);
    std::snprintf(text, sizeof text, "%s, %s", group_texts[command], sub ? sub : "");
    return text;
}

// Writes the time, the header numbers in hex, the names of the set flags and the command names,
// all as "|" lines, so it stays silent without a trace file or with mask 0.
void trace_header(const unsigned char* header)
{
    FILE* f = TraceFile();
    if (DebugLevel == 0 || f == nullptr)
        return;
    HeaderFields h = header_fields(header);
    std::fprintf(f, "| %s\n", trace_time_string());
    std::fprintf(f,
                 "| QV Header:\tlen(%02x) cli_ident(%02x) srv_ident(%02x) seq(%02x)\n"
                 "|\t\tcommand(%02x) subcommand(%02x)\n|\n",
                 h.length, h.cli, h.srv, h.seq, h.command, h.sub);
    std::fputs("| ", f);
    for (const FlagName& n : flag_names)
        if (header[4] & n.bit)
            std::fprintf(f, "\t%s", n.name);
    std::fputc('\n', f);
    if (h.command >= 1 && h.command <= 6) {
        std::fprintf(f, "|\t%s, ", group_texts[h.command]);
        const char* sub = sub_command_name(h.command, h.sub);
        if (sub)
            std::fprintf(f, "%s\n", sub);
        std::fputc('\n', f);
    } else {
        std::fputs("|\tUKNOWN command, \n", f);
    }
}

// Goes to standard output whatever DebugLevel is. A command outside 1 to 6 prints command_name's
// "UNKNOWN command".
void print_header(const unsigned char* header)
{
    HeaderFields h = header_fields(header);
    std::printf("QV Header: len(%02x) cli_ident(%02x) srv_ident(%02x) seq(%02x) com(%02x) "
                "sub(%02x) FLAGS:",
                h.length, h.cli, h.srv, h.seq, h.command, h.sub);
    for (const FlagName& n : flag_names)
        if (header[4] & n.bit)
            std::printf(" %s", n.name);
    std::printf(" %s\n", command_name(h.command, h.sub));
}

// --- names of the printer-entry trace ---

namespace {

struct CodeName {
    unsigned code;
    const char* name;
};

// Printer models by model code, each named after its maker and code. 2000,
// 3000, 4000, 5000 and 6000 are the catch-all entries of one maker each;
// its named models follow it.
const CodeName printer_models[] = {
    {1, "Halvern printer model 1"},       {2, "Halvern printer model 2"},
    {3, "Halvern printer model 3"},       {4, "Halvern printer model 4"},
    {5, "Halvern printer model 5"},       {6, "Halvern printer model 6"},
    {7, "Halvern printer model 7"},       {8, "Halvern printer model 8"},
    {9, "Halvern printer model 9"},       {10, "Halvern printer model 10"},
    {12, "Halvern printer model 12"},     {13, "Halvern printer model 13"},
    {14, "Halvern printer model 14"},     {15, "Halvern printer model 15"},
    {16, "Halvern printer model 16"},     {17, "Halvern printer model 17"},
    {18, "Halvern printer model 18"},     {19, "Halvern printer model 19"},
    {20, "Halvern printer model 20"},     {21, "Halvern printer model 21"},
    {1001, "Halvern printer model 1001"}, {2000, "Vantrel printer"},
    {2001, "Vantrel printer model 2001"}, {2002, "Vantrel printer model 2002"},
    {2003, "Vantrel printer model 2003"}, {2004, "Vantrel printer model 2004"},
    {2005, "Vantrel printer model 2005"}, {2006, "Vantrel printer model 2006"},
    {3000, "Ostrel printer"},             {3001, "Ostrel printer model 3001"},
    {3002, "Ostrel printer model 3002"},  {3003, "Ostrel printer model 3003"},
    {4000, "Pembrake printer"},           {4001, "Pembrake printer model 4001"},
    {5000, "Tolm printer"},               {5001, "Tolm printer model 5001"},
    {5002, "Tolm printer model 5002"},    {5003, "Tolm printer model 5003"},
    {6000, "Wend printer"},
};

// Print-server types: the names of the print-server type table.
const CodeName adapter_models[] = {
    {0, "Unknown adapter"},      {1, "Halvern"},         {2, "Halvern JQ"},
    {3, "Halvern JQe"},          {4, "Halvern JQe/Tolm"}, {5, "JetDirect"},
    {7, "Halvern Tolm"},         {8, "Halvern Vexa 1"},  {9, "Halvern Vexa"},
    {10, "Halvern Vexa 3"},      {11, "DVC INA"},        {12, "Tektronix INA"},
    {13, "Xerox INA"},           {15, "Halvern Q61Xx"},  {16, "Halvern Q64Xx"},
};

// Tested in table order, not bit order, so 0x0100 is listed before 0x0040.
const CodeName feature_names[] = {
    {0x0001, "READ_OPPANEL"}, {0x0002, "PRESS_BUTTONS"}, {0x0004, "RESET_PRINTER"},
    {0x0008, "RESET_ADAPTER"}, {0x0010, "PRINTER_OEM_VARS"}, {0x0020, "REG_OPPANEL"},
    {0x0100, "LOCK_PANEL"}, {0x0040, "GET_STATUS"}, {0x0080, "REG_STATUS"},
    {0x0800, "VENDOR_READ_OPPANEL"}, {0x1000, "VENDOR_STATUS"},
    {0x0200, "EXTENDED_PRINTER_INFO"}, {0x0400, "ADAPTER_NEEDS_FLASHING"},
};

}  // namespace

// Linear search by code; a code missing from the table writes "Unknown printer".
void printer_model_name(unsigned code)
{
    FILE* f = TraceFile();
    if (f == nullptr)
        return;
    for (const CodeName& m : printer_models)
        if (m.code == code) {
            std::fprintf(f, "%s\n", m.name);
            return;
        }
    std::fputs("Unknown printer\n", f);
}

// Unlike printer_model_name, an unlisted type writes nothing at all, not even a newline.
void adapter_model_name(unsigned type)
{
    FILE* f = TraceFile();
    if (f == nullptr)
        return;
    for (const CodeName& m : adapter_models)
        if (m.code == type) {
            std::fprintf(f, "%s\n", m.name);
            return;
        }
}

// Each set bit named in the table is written in table order, and other bits are ignored. Zero
// writes only the newline.
void print_feature_flags(unsigned bits)
{
    FILE* f = TraceFile();
    if (f == nullptr)
        return;
    for (const CodeName& n : feature_names)
        if (bits & n.code)
            std::fprintf(f, " %s", n.name);
    std::fputc('\n', f);
}
