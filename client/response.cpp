// Reply decoding: every complete reply ends here and reaches its callback
// undecoded, as null, or as a ReturnInfo record.
//
// ERROR reply data:   16-bit code, string (the text)
// Printer entry (1/8): AdapterAddress; strings name, desc, community;
//   16-bit model, adapter type, features; string community_write;
//   16-bit general-information length G (0: none; stop); within G: color,
//   duplex (bytes), memory (32 bits), strings name, NPA revision, serial,
//   then two further bytes when G still has room; reading resumes at the
//   end of G. Then five lists (inputs, outputs, options, supplies, print
//   heads): 16-bit list length LL (0: none), count byte, count entries of
//   16-bit entry length E and body; the next entry starts E bytes after E.
//   Bodies: input 4 bytes, 16-bit capacity, name, 1 byte; output 16-bit
//   capacity, name, number byte; option text; supply number, byte, text;
//   print head id, location, description.
// Current panel (2/7): 16-bit format, second word, rows, cols. Screen
//   format (format != 100): rows x cols screen bytes, flag byte (1 = no
//   attributes, else attributes = rest). Line format (100): 16-bit line
//   count and that many strings (line i at column 0 of row i), 16-bit lock
//   state, 16-bit LED count n (over 50 = 0), n first values and n second
//   values (32 bits each).
// OLD - Current status (3/1): two 16-bit values.
// Raw data: 4/3 16-bit length and data; 5/3 the whole data.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/codec.h"
#include "client/qv_internal.h"
#include "client/tags.h"
#include "client/trace.h"

namespace {

constexpr uint32_t PANEL_LIMIT = 100000;
constexpr uint16_t MAX_LEDS = 50;

struct SuccessCode {
    uint8_t command, sub;
    uint16_t code;
};

const SuccessCode success_codes[] = {
    {1, 4, 1}, {2, 2, 2}, {2, 3, 3}, {2, 6, 4}, {2, 5, 5}, {4, 241, 6}, {4, 2, 7}, {4, 4, 8},
    {5, 241, 9}, {5, 1, 10}, {6, 2, 11}, {3, 6, 12}, {1, 10, 13}, {7, 1, 14}, {8, 1, 15},
};

bool undecoded_reply(uint8_t c, uint8_t s)
{
    return (c == 1 && s == 9) || (c == 5 && s == 2) || (c == 6 && s == 1) || (c == 6 && s == 3) ||
           (c == 6 && s == 7);
}

// Storage of one Printer entry reply: the general information and its
// lists belong to the reply, not to the program, so that a reply decoded
// inside another reply's callback cannot free what the outer one shows.
struct EntryStorage {
    PrinterGeneralInfo general;
    PrinterInputList inputs;
    PrinterOutputList outputs;
    PrinterOptionList options;
    PrinterSupplyList supplies;
    PrintHeadList heads;
};

template <typename List, typename Entry>
bool keep_entry(List* list, Entry* entry, int capacity)
{
    // Entries beyond a list's capacity are read and not kept.
    if (list->count >= capacity) {
        std::free(entry);
        return true;
    }
    list->entries[list->count++] = entry;
    return true;
}

// Reads one list: LL, count, entries. body(reader, storage) reads one
// entry body.
template <typename Body>
bool read_list(WireReader& r, bool* present, Body body)
{
    uint16_t ll;
    if (!r.u16(&ll))
        return false;
    *present = ll != 0;
    if (ll == 0)
        return true;
    size_t t = r.pos;
    if (r.left() < ll)
        return r.fail();
    uint8_t count;
    if (!r.u8(&count))
        return false;
    for (unsigned i = 0; i < count; ++i) {
        uint16_t e;
        if (!r.u16(&e))
            return false;
        if (r.left() < e)
            return r.fail();
        WireReader sub(r.data + r.pos, e);
        if (!body(sub))
            return r.fail();
        r.pos += e;
    }
    return r.seek(t + ll);
}

void trace_entry(const PrinterEntry* entry, const unsigned char* data, size_t length)
{
    FILE* f = qv_trace();
    std::fputs("+------------------------------------------------\n", f);
    std::fputs("|PRINTER ENTRY: (data)\n|\n", f);
    size_t ranges[64];
    size_t n = qv_secret_ranges(1, 8, false, data, length, ranges, 32);
    trace_hex_dump_masked(data, length, 1, ranges, n);
    std::fputs("|PRINTER ENTRY:\n|\n", f);
    std::fprintf(f, "| name: %s\n", qv_visible(entry->name));
    std::fprintf(f, "| desc: %s\n", qv_visible(entry->desc));
    std::fprintf(f, "| community: %s\n", TRACE_SECRET);
    std::fprintf(f, "| community_write: %s\n", TRACE_SECRET);
    std::fputs("| Printer : ", f);
    printer_model_name(entry->printer_model);
    std::fputs("| Adapter : ", f);
    adapter_model_name(entry->adapter_type);
    std::fprintf(f, "| Features: %04X\n", entry->features);
    std::fputs("| Features: ", f);
    print_feature_flags(entry->features);
    const PrinterGeneralInfo* g = entry->general;
    if (g == nullptr)
        return;
    std::fputs("+--- General Information ---\n", f);
    std::fprintf(f, "| Color         : %d\n", g->color);
    std::fprintf(f, "| Duplex        : %d\n", g->duplex);
    std::fprintf(f, "| Memory        : %d\n", (int)g->memory);
    std::fprintf(f, "| Name          : %s\n", qv_visible(g->name));
    std::fprintf(f, "| NPA Revision  : %s\n", qv_visible(g->npa_revision));
    if (!g->serial_number.empty())
        std::fprintf(f, "| Serial number : %s\n", qv_visible(g->serial_number));
    else
        std::fputs("| Serial number : N/A\n", f);
    if (g->inputs) {
        std::fputs("| Inputs :\n", f);
        for (int i = 0; i < g->inputs->count; ++i) {
            const PrinterInput* in = g->inputs->entries[i];
            std::fprintf(f, "|     %d: %s (capacity=%d)\n", in->head[1], qv_visible(in->name), in->capacity);
        }
    }
    if (g->outputs) {
        std::fputs("| Outputs :\n", f);
        for (int i = 0; i < g->outputs->count; ++i) {
            const PrinterOutput* out = g->outputs->entries[i];
            std::fprintf(f, "|     %d: %s (capacity=%d)\n", out->number, qv_visible(out->name), out->capacity);
        }
    }
    if (g->options) {
        std::fputs("| Options :\n", f);
        for (int i = 0; i < g->options->count; ++i)
            std::fprintf(f, "|     %s\n", qv_visible(g->options->entries[i]));
    }
    if (g->supplies) {
        std::fputs("| Supplies :\n", f);
        for (int i = 0; i < g->supplies->count; ++i) {
            const PrinterSupply* s = g->supplies->entries[i];
            std::fprintf(f, "|     %d: %s\n", s->number, qv_visible(s->text));
        }
    }
    if (g->print_heads) {
        std::fputs("| Print Heads :\n", f);
        std::fputs("|   ID    Location (Desc)   Type\n", f);
        for (int i = 0; i < g->print_heads->count; ++i) {
            const PrintHead* h = g->print_heads->entries[i];
            std::fprintf(f, "|   %d:     %d       %s  ", h->id, h->location, qv_visible(h->description));
            switch (h->id) {
            case 7: std::fputs("   STANDARD_BLACK\n", f); break;
            case 8: std::fputs("   STANDARD_COLOR\n", f); break;
            case 13: std::fputs("   STANDARD_PHOTO\n", f); break;
            case 55: std::fputs("   HIGHCAP_BLACK\n", f); break;
            case 61: std::fputs("   HIGHCAP_PHOTO\n", f); break;
            case 62: std::fputs("   HIGHCAP_COLOR\n", f); break;
            default: std::fputc('\n', f); break;
            }
        }
    }
}

void trace_panel(const CurrentPanel* p, const unsigned char* data, size_t length)
{
    FILE* f = qv_trace();
    std::fputs("| CURRENT PANEL: (QVAPI: process_response)\n", f);
    trace_hex_dump(data, length, 1);
    std::fputs("| Panel Info \n", f);
    std::fprintf(f, "|   format=%d  rows=%d   cols=%d\n", p->format, p->rows, p->cols);
    std::fputs("| screen data\n", f);
    if (p->screen.bytes())
        trace_hex_dump((const unsigned char*)p->screen.bytes(), (size_t)p->rows * p->cols, 1);
    else
        std::fputs("|  No Oppanel data.\n", f);
    std::fprintf(f, "| attribute data   len=%d    index=%d\n", (int)p->attributes_length, 0);
    if (p->attributes)
        trace_hex_dump(p->attributes, p->attributes_length, 1);
    if (p->format != QV_PANEL_LINE_FORMAT)
        return;
    int leds = p->attributes ? p->attributes[0] : 0;
    std::fprintf(f, "| Number of LED's : %d\n", leds);
    switch (p->lock_state) {
    case 0: std::fputs("| Panel locking not supported\n", f); break;
    case 3: std::fputs("| Panel is currently unlocked\n", f); break;
    case 4: std::fputs("| Panel is currently locked\n", f); break;
    default: std::fputs("| unknown locking state\n", f); break;
    }
    if (leds > 0) {
        std::fprintf(f, "| LED information:            Number of LED's : %d\n", leds);
        std::fputs("|     LED #        State:\n", f);
        for (int i = 0; i < leds; ++i) {
            std::fprintf(f, "|     %d             ", i);
            int state = p->attributes[1 + i];
            std::fputs(state == 1 ? "On\n" : state == 2 ? "Blinking\n" : "Off\n", f);
        }
    }
}

}  // namespace

// --- decoders ---

namespace {

// The general information within its length g_length; reading resumes at
// its end.
void read_general_info(WireReader& r, uint16_t g_length, PrinterGeneralInfo* g)
{
    size_t start = r.pos;
    if (r.left() < g_length)
        r.fail();
    r.u8(&g->color);
    r.u8(&g->duplex);
    r.u32(&g->memory);
    r.string_ref(&g->name);
    r.string_ref(&g->npa_revision);
    r.string_ref(&g->serial_number);
    g->extra1 = g->extra2 = 255;
    if (r.ok && r.pos < start + g_length) {
        r.u8(&g->extra1);
        r.u8(&g->extra2);
    }
    r.seek(start + g_length);
}

// One entry body of each list; false when it does not fit its length.
bool read_input(WireReader& b, EntryStorage* s)
{
    PrinterInput* in = (PrinterInput*)std::calloc(1, sizeof(PrinterInput));
    if (!in)
        return false;
    const unsigned char* head;
    if (!b.bytes(4, &head) || !b.u16(&in->capacity) || !b.string_ref(&in->name) ||
        !b.u8(&in->last)) {
        std::free(in);
        return false;
    }
    std::memcpy(in->head, head, 4);
    return keep_entry(&s->inputs, in, QV_MAX_INPUTS);
}

bool read_output(WireReader& b, EntryStorage* s)
{
    PrinterOutput* out = (PrinterOutput*)std::calloc(1, sizeof(PrinterOutput));
    if (!out)
        return false;
    if (!b.u16(&out->capacity) || !b.string_ref(&out->name) || !b.u8(&out->number)) {
        std::free(out);
        return false;
    }
    return keep_entry(&s->outputs, out, QV_MAX_OUTPUTS);
}

bool read_option(WireReader& b, EntryStorage* s)
{
    OutsideRef text;
    if (!b.string_ref(&text))
        return false;
    if (s->options.count < QV_MAX_OPTIONS)
        s->options.entries[s->options.count++] = text;
    return true;
}

bool read_supply(WireReader& b, EntryStorage* s)
{
    PrinterSupply* sup = (PrinterSupply*)std::calloc(1, sizeof(PrinterSupply));
    if (!sup)
        return false;
    if (!b.u8(&sup->number) || !b.u8(&sup->second) || !b.string_ref(&sup->text)) {
        std::free(sup);
        return false;
    }
    return keep_entry(&s->supplies, sup, QV_MAX_SUPPLIES);
}

bool read_head(WireReader& b, EntryStorage* s)
{
    PrintHead* h = (PrintHead*)std::calloc(1, sizeof(PrintHead));
    if (!h)
        return false;
    if (!b.u8(&h->id) || !b.u8(&h->location) || !b.string_ref(&h->description)) {
        std::free(h);
        return false;
    }
    return keep_entry(&s->heads, h, QV_MAX_PRINT_HEADS);
}

// Reads one of the five lists with its entry body; the list of the general
// information is set when the reply has it, else null.
template <typename List>
void read_entry_list(WireReader& r, EntryStorage* s, bool (*body)(WireReader&, EntryStorage*),
                     List* list, List** field)
{
    bool present = false;
    read_list(r, &present, [s, body](WireReader& b) { return body(b, s); });
    *field = present ? list : nullptr;
}

}  // namespace

int decode_printer_entry(unsigned char* data, size_t length, PrinterEntry* entry)
{
    std::memset(entry, 0, sizeof *entry);
    WireReader r(data, length);
    r.adapter(&entry->address);
    r.string_ref(&entry->name);
    r.string_ref(&entry->desc);
    r.string_ref(&entry->community);
    r.u16(&entry->printer_model);
    r.u16(&entry->adapter_type);
    r.u16(&entry->features);
    r.string_ref(&entry->community_write);
    uint16_t g_length = 0;
    r.u16(&g_length);
    if (!r.ok)
        return -1;
    if (g_length == 0)
        return 0;

    EntryStorage* s = (EntryStorage*)std::calloc(1, sizeof(EntryStorage));
    if (s == nullptr)
        return -1;
    PrinterGeneralInfo* g = &s->general;
    entry->general = g;
    read_general_info(r, g_length, g);
    read_entry_list(r, s, read_input, &s->inputs, &g->inputs);
    read_entry_list(r, s, read_output, &s->outputs, &g->outputs);
    read_entry_list(r, s, read_option, &s->options, &g->options);
    read_entry_list(r, s, read_supply, &s->supplies, &g->supplies);
    read_entry_list(r, s, read_head, &s->heads, &g->print_heads);
    if (!r.ok) {
        free_printer_entry_lists(entry);
        return -1;
    }
    return 0;
}

void free_printer_entry_lists(PrinterEntry* entry)
{
    if (entry->general == nullptr)
        return;
    EntryStorage* s = (EntryStorage*)entry->general;   // general is the first member
    for (int i = 0; i < s->inputs.count; ++i)
        std::free(s->inputs.entries[i]);
    for (int i = 0; i < s->outputs.count; ++i)
        std::free(s->outputs.entries[i]);
    for (int i = 0; i < s->supplies.count; ++i)
        std::free(s->supplies.entries[i]);
    for (int i = 0; i < s->heads.count; ++i)
        std::free(s->heads.entries[i]);
    std::free(s);
    entry->general = nullptr;
}

int decode_current_panel(unsigned char* data, size_t length, CurrentPanel* panel,
                         char** screen_buffer, unsigned char** attribute_buffer)
{
    std::memset(panel, 0, sizeof *panel);
    *screen_buffer = nullptr;
    *attribute_buffer = nullptr;
    WireReader r(data, length);
    r.u16(&panel->format);
    r.u16(&panel->second_word);
    r.u16(&panel->rows);
    r.u16(&panel->cols);
    if (!r.ok)
        return -1;
    uint32_t n = (uint32_t)panel->rows * panel->cols;
    if (panel->format != QV_PANEL_LINE_FORMAT) {
        if (n >= PANEL_LIMIT)
            return 0;
        if (n > 0) {
            const unsigned char* text;
            if (!r.bytes(n, &text))
                return -1;
            // A terminated copy, so that no reader runs past the screen.
            char* screen = (char*)std::malloc(n + 1);
            if (screen == nullptr)
                return -1;
            std::memcpy(screen, text, n);
            screen[n] = 0;
            *screen_buffer = screen;
            panel->screen = screen;
        }
        uint8_t flag;
        if (r.u8(&flag) && flag != 1 && r.left() > 0) {
            panel->attributes = r.data + r.pos;
            panel->attributes_length = (uint32_t)r.left();
        }
        return 0;
    }
    if (n > 0 && n < PANEL_LIMIT) {
        char* screen = (char*)std::malloc(n + 1);
        if (screen == nullptr)
            return -1;
        std::memset(screen, ' ', n);
        screen[n] = 0;
        *screen_buffer = screen;
        panel->screen = screen;
        uint16_t lines;
        if (!r.u16(&lines))
            return -1;
        for (unsigned i = 0; i < lines; ++i) {
            const char* line;
            if (!r.string_ref(&line))
                return -1;
            // Lines beyond the rows, and characters beyond the columns, are
            // not shown.
            if (i >= panel->rows)
                continue;
            size_t len = std::strlen(line);
            if (len > panel->cols)
                len = panel->cols;
            std::memcpy(screen + (size_t)panel->cols * i, line, len);
        }
    }
    uint16_t leds = 0;
    r.u16(&panel->lock_state);
    r.u16(&leds);
    if (!r.ok)
        return -1;
    if (leds > MAX_LEDS)
        leds = 0;
    if (leds > 0) {
        uint32_t first[MAX_LEDS], second[MAX_LEDS];
        for (unsigned i = 0; i < leds; ++i)
            r.u32(&first[i]);
        for (unsigned i = 0; i < leds; ++i)
            r.u32(&second[i]);
        if (!r.ok)
            return -1;
        unsigned char* attributes = (unsigned char*)std::malloc(leds + 1u);
        if (attributes == nullptr)
            return -1;
        attributes[0] = (unsigned char)leds;
        for (unsigned i = 0; i < leds; ++i)
            attributes[1 + i] = first[i] == 0 ? (second[i] != 0 ? 1 : 0) : (second[i] != 0 ? 2 : 0);
        *attribute_buffer = attributes;
        panel->attributes = attributes;
        panel->attributes_length = leds + 1u;
    }
    return 0;
}

// --- dispatch ---

namespace {

// Buffers of a decoded Current panel reply, freed once its callback ran.
struct PanelBuffers {
    char* screen = nullptr;
    unsigned char* attributes = nullptr;

    PanelBuffers() = default;
    PanelBuffers(const PanelBuffers&) = delete;
    PanelBuffers& operator=(const PanelBuffers&) = delete;
    ~PanelBuffers()
    {
        std::free(screen);
        std::free(attributes);
    }
};

// An ERROR reply: its code and text, or the bad-reply text when they do not
// fit the data.
void deliver_error(RequestCallback cb, unsigned char* data, size_t length, intptr_t user)
{
    ReturnInfo info{};
    info.type = QV_ERROR;
    WireReader r(data, length);
    if (!r.u16(&info.error.code) || !r.string_ref(&info.error.text))
        info.error.text = QV_TEXT_BAD_REPLY;
    qv_run_callback(cb, &info, user);
}

// The success code of the request's reply (QV_OTHER without one); the
// replies of codes 5 and 12 end the client's session.
void set_success(const ActiveEntry* e, ReturnInfo* info)
{
    info->type = QV_OTHER;
    for (const SuccessCode& s : success_codes)
        if (s.command == e->command && s.sub == e->sub_command) {
            info->type = QV_SUCCESS;
            info->success_code = s.code;
            if (s.code == 5 || s.code == 12)
                remove_session(e->cli_ident, 1);
        }
}

// Current status: the status trace shows every report received, also one
// that is not delivered (it writes the empty-report notice itself).
bool decode_status(unsigned char* data, size_t length, ReturnInfo* info)
{
    info->type = QV_STATUS_CODE;
    int result = decode_status_report(data, length, &info->status);
    if (qv_tracing(TRACE_STATUS)) {
        trace_current_status(data, length);
    } else if (result == -2 && qv_tracing(0xFFFFFFFFu)) {
        std::fputs("| Ooops !! block size of zero - ignoring\n", qv_trace());
        std::fputs("|\n", qv_trace());
    }
    return result == 0;
}

bool decode_tag_vars(uint8_t command, uint8_t sub, unsigned char* data, size_t length,
                     ReturnInfo* info)
{
    info->type = QV_TAG_VARS;
    if (qv_tracing(TRACE_TAGS)) {
        FILE* f = qv_trace();
        std::fputs("| process_response:\n", f);
        std::fputs(command == QV_PRINTER_CMD ? "| command=PRINTER      sub-command=TAG_VARS\n"
                                             : "| command=ADAPTER      sub-command=TAG_VARS\n",
                   f);
        size_t ranges[64];
        size_t n = qv_secret_ranges(command, sub, false, data, length, ranges, 32);
        trace_hex_dump_masked(data, length, 1, ranges, n);
    }
    return get_tag_vars(&info->tag_vars, data, length) == 0;
}

// Decodes the data of a reply that has a record of its own into info;
// false when the data does not hold it. Other replies keep info as it is.
bool decode_reply(uint8_t command, uint8_t sub, unsigned char* data, size_t length,
                  ReturnInfo* info, PanelBuffers* panel)
{
    if (command == QV_PRINTER_LIST && sub == QV_PRINTER_ENTRY_REPLY) {
        info->type = QV_PRINTER_ENTRY;
        if (decode_printer_entry(data, length, &info->printer_entry) != 0)
            return false;
        if (info->printer_entry.general && qv_tracing(TRACE_ENTRIES))
            trace_entry(&info->printer_entry, data, length);
    } else if (command == QV_OP_PANEL_CMD && sub == QV_CURRENT_PANEL) {
        info->type = QV_OP_PANEL;
        if (decode_current_panel(data, length, &info->panel, &panel->screen,
                                 &panel->attributes) != 0)
            return false;
        if (qv_tracing(TRACE_PANEL))
            trace_panel(&info->panel, data, length);
    } else if (command == QV_PRINTER_STATUS && sub == QV_CURRENT_STATUS) {
        return decode_status(data, length, info);
    } else if (command == QV_PRINTER_STATUS && sub == QV_OLD_CURRENT_STATUS) {
        info->type = QV_OLD_STATUS;
        WireReader r(data, length);
        return r.u16(&info->old_status.first) && r.u16(&info->old_status.second);
    } else if (command == QV_PRINTER_CMD && sub == QV_DATA_REPLY) {
        info->type = QV_RAW_DATA;
        WireReader r(data, length);
        return r.u16(&info->raw.length) && r.bytes(info->raw.length, &info->raw.data);
    } else if (command == QV_ADAPTER_CMD && sub == QV_DATA_REPLY) {
        info->type = QV_RAW_DATA;
        info->raw.length = (uint16_t)(length & 0xFFFF);
        info->raw.data = data;
    } else if ((command == QV_PRINTER_CMD || command == QV_ADAPTER_CMD) &&
               sub == QV_TAG_VARS_REPLY) {
        return decode_tag_vars(command, sub, data, length, info);
    }
    return true;
}

// Frees what the decoding of a delivered reply made.
void free_reply(ReturnInfo* info)
{
    switch (info->type) {
    case QV_PRINTER_ENTRY:
        free_printer_entry_lists(&info->printer_entry);
        break;
    case QV_TAG_VARS:
        free_tag_values(info->tag_vars);
        break;
    case QV_STATUS_CODE:
        free_status_report(&info->status);
        break;
    default:
        break;
    }
}

}  // namespace

void process_response(ActiveEntry* e)
{
    qv_lower_outstanding(e->session_flags);
    unsigned char* data = e->data ? e->data->data : nullptr;
    size_t length = e->data ? e->data->length : 0;
    uint8_t command = e->command, sub = e->sub_command;
    RequestCallback cb = e->callback;
    intptr_t user = e->user_data;

    if (undecoded_reply(command, sub)) {
        qv_run_callback(cb, e, 0);
        return;
    }
    if (command == QV_PRINTER_LIST && sub == QV_GET_PRINTER_LIST) {
        qv_run_callback(cb, nullptr, 0);
        return;
    }
    if (e->flags & QV_FLAG_ERROR) {
        deliver_error(cb, data, length, user);
        return;
    }

    ReturnInfo info{};
    set_success(e, &info);
    PanelBuffers panel;
    if (!decode_reply(command, sub, data, length, &info, &panel)) {
        ReturnInfo error{};
        error.type = QV_ERROR;
        error.error.code = QV_ERR_LIBRARY;
        error.error.text = QV_TEXT_BAD_REPLY;
        qv_run_callback(cb, &error, user);
        return;
    }
    qv_run_callback(cb, &info, user);
    free_reply(&info);
}
