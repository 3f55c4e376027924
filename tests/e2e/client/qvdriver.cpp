// qvdriver: test driver of the client library. Registers with a Corvane
// server (or its stand-in), sends any request of the library's API and
// prints every reply decoded, one line per record, for end-to-end tests.
//
//   qvdriver [-s addr] [-p port] [-d mask] [-t tracefile] [-x scale]
//            [-P packetsize] [-n] command [args] [+ command [args]]...
//
// Commands are separated by "+" words ("load [window]": the printer list
// and every entry through the request window). Unless -n is given the driver
// registers first and unregisters at the end. Addresses are written
// kind:ip[:port] (1:10.0.0.5:1, 2:10.0.0.5:9100, 3:10.0.0.5).
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "client/adapter_vars.h"
#include "client/codec.h"
#include "client/qv_internal.h"
#include "client/qvapi.h"
#include "client/tags.h"
#include "client/trace.h"
#include "runtime/nls.h"
#include "runtime/trace_file.h"

// The message sink: it prints only the text, with no line ending added, and drops the other
// arguments. A null text prints nothing.
void test_show_message(const char* text, int, const char*, const char*)
{
    if (text)
        std::fputs(text, stdout);
}
// Registered as the program's ShowMessage before any test runs.
const bool testMessageSinkSet = (SetMessageSink(test_show_message), true);

// The server that "register" hands to qv_register_client; -s replaces it.
const char* server_text = "127.0.0.1";

namespace {

using Args = std::vector<std::string>;

// One request's label and how many replies reply_callback has counted for it; wait_replies waits
// on that count.
struct Pending {
    std::string label;
    int replies = 0;
};
// Keyed by the user value that expect hands out and every callback gets back. No command removes
// an entry, so the counts keep growing for the whole run.
std::map<intptr_t, Pending> pending;
// Starts at 1, so the first request is labelled "#1".
intptr_t next_request = 1;

// Two lowercase hex digits per byte with no separator ({0x0a, 0xff} gives "0aff"); b holds the two
// digits and the NUL. A length of 0 gives "".
std::string hex(const unsigned char* p, size_t n)
{
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

std::string quoted(const char* text)
{
    if (text == nullptr)
        return "(null)";
    std::string s = "\"";
    for (const char* p = text; *p; ++p) {
        unsigned char c = (unsigned char)*p;
        if (c == '"' || c == '\\') {
            s += '\\';
            s += (char)c;
        } else if (c == '\n') {
            s += "\\n";
        } else if (c < 32 || c >= 127) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            s += b;
        } else {
            s += (char)c;
        }
    }
    return s + "\"";
}

std::string quoted(OutsideRef text)
{
    return quoted(text.bytes());
}

std::string address_text(const AdapterAddress& a)
{
    char b[64];
    if (a.kind == 1)
        std::snprintf(b, sizeof b, "1:%d.%d.%d.%d:%c", a.ip[0], a.ip[1], a.ip[2], a.ip[3], a.port_char);
    else if (a.kind == 2)
        std::snprintf(b, sizeof b, "2:%d.%d.%d.%d:%d", a.ip[0], a.ip[1], a.ip[2], a.ip[3], a.port);
    else
        std::snprintf(b, sizeof b, "%d:%d.%d.%d.%d", a.kind, a.ip[0], a.ip[1], a.ip[2], a.ip[3]);
    return b;
}

bool parse_address(const std::string& text, AdapterAddress* a)
{
    // The whole address is zeroed first, so a port that the text leaves out stays 0.
    std::memset(a, 0, sizeof *a);
    size_t c1 = text.find(':');
    if (c1 == std::string::npos)
        return false;
    // The kind is whatever atoi reads before the first colon, cut to a byte; a word that is not a
    // number gives kind 0.
    a->kind = (uint8_t)std::atoi(text.substr(0, c1).c_str());
    std::string rest = text.substr(c1 + 1);
    size_t c2 = rest.find(':');
    // Without a second colon, substr takes the whole rest as the IP.
    std::string ip = rest.substr(0, c2);
    in_addr in;
    // The IP must be dotted IPv4; anything else rejects the whole address.
    if (inet_pton(AF_INET, ip.c_str(), &in) != 1)
        return false;
    std::memcpy(a->ip, &in, 4);
    if (c2 != std::string::npos) {
        std::string port = rest.substr(c2 + 1);
        if (a->kind == 1)
            a->port_char = port.empty() ? '1' : port[0];
        else
            a->port = (uint16_t)std::atoi(port.c_str());
    }
    return true;
}

// Reads hex digits two at a time, so "0aff" gives {0x0a, 0xff}. An odd last digit is dropped
// ("abc" gives {0xab}), and a pair that strtoul cannot read gives 0.
std::vector<unsigned char> unhex(const std::string& text)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back((unsigned char)std::strtoul(text.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

// Flushed after each line, so a test reading the output sees each record as soon as it is printed.
void line(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Formats one tag value by the type in its definition. An index with no definition gives "?", and
// a type not listed gives "-". INTEGER and LONG are read as signed, so the word 0xFFFF prints
// "-1", while the unsigned word types print it as "65535".
std::string tag_value_text(const TagValue* v)
{
    const TagDef* d = tag_definition(v->index);
    if (d == nullptr)
        return "?";
    char b[64];
    switch (d->type) {
    case TAG_STRING: return quoted(v->value.text);
    case TAG_BYTE: case TAG_ENUM_BYTE: case TAG_MASK_BYTE: case TAG_INDEX_OF_ARRAY:
        std::snprintf(b, sizeof b, "%u", v->value.byte);
        return b;
    case TAG_INTEGER:
        std::snprintf(b, sizeof b, "%d", (int16_t)v->value.word);
        return b;
    case TAG_POSITIVE_INTEGER: case TAG_ENUM_WORD: case TAG_MASK_WORD:
        std::snprintf(b, sizeof b, "%u", v->value.word);
        return b;
    case TAG_LONG:
        std::snprintf(b, sizeof b, "%d", (int32_t)v->value.dword);
        return b;
    case TAG_POSITIVE_LONG: case TAG_ENUM_LONG: case TAG_MASK_LONG:
        std::snprintf(b, sizeof b, "%u", v->value.dword);
        return b;
    case TAG_IP_ADDRESS:
        std::snprintf(b, sizeof b, "%u.%u.%u.%u", v->value.ip[0], v->value.ip[1], v->value.ip[2],
                      v->value.ip[3]);
        return b;
    default: return "-";
    }
}

// Prints one decoded reply under its label: a first line by reply type, then one line for each
// nested record, indented by two blanks. snprintf cuts any line longer than b's 512 bytes.
void print_reply(const std::string& label, const ReturnInfo* r)
{
    char b[512];
    switch (r->type) {
    case QV_SUCCESS:
        line(label + " success code=" + std::to_string(r->success_code));
        break;
    case QV_ERROR:
        line(label + " error code=" + std::to_string(r->error.code) + " text=" + quoted(r->error.text));
        break;
    case QV_OTHER:
        line(label + " other");
        break;
    case QV_OLD_STATUS:
        line(label + " oldstatus first=" + std::to_string(r->old_status.first) + " second=" +
             std::to_string(r->old_status.second));
        break;
    case QV_RAW_DATA:
        line(label + " raw length=" + std::to_string(r->raw.length) + " data=" +
             hex(r->raw.data, r->raw.length));
        break;
    case QV_PRINTER_ENTRY: {
        const PrinterEntry& e = r->printer_entry;
        std::snprintf(b, sizeof b, " entry address=%s name=%s desc=%s community=%s write=%s model=%u adapter=%u features=0x%04x general=%s",
                      address_text(e.address).c_str(), quoted(e.name).c_str(), quoted(e.desc).c_str(),
                      quoted(e.community).c_str(), quoted(e.community_write).c_str(), e.printer_model,
                      e.adapter_type, e.features, e.general ? "yes" : "no");
        line(label + b);
        if (const PrinterGeneralInfo* g = e.general) {
            std::snprintf(b, sizeof b, "  general color=%u duplex=%u memory=%u name=%s npa=%s serial=%s extra=%u,%u",
                          g->color, g->duplex, g->memory, quoted(g->name).c_str(),
                          quoted(g->npa_revision).c_str(), quoted(g->serial_number).c_str(),
                          g->extra1, g->extra2);
            line(b);
            // Each list of the general info may be missing; the pointer is checked before its
            // count is read.
            for (int i = 0; g->inputs && i < g->inputs->count; ++i)
                line("  input number=" + std::to_string(g->inputs->entries[i]->head[1]) + " name=" +
                     quoted(g->inputs->entries[i]->name) + " capacity=" +
                     std::to_string(g->inputs->entries[i]->capacity));
            for (int i = 0; g->outputs && i < g->outputs->count; ++i)
                line("  output number=" + std::to_string(g->outputs->entries[i]->number) + " name=" +
                     quoted(g->outputs->entries[i]->name) + " capacity=" +
                     std::to_string(g->outputs->entries[i]->capacity));
            for (int i = 0; g->options && i < g->options->count; ++i)
                line("  option " + quoted(g->options->entries[i]));
            for (int i = 0; g->supplies && i < g->supplies->count; ++i)
                line("  supply number=" + std::to_string(g->supplies->entries[i]->number) + " text=" +
                     quoted(g->supplies->entries[i]->text));
            for (int i = 0; g->print_heads && i < g->print_heads->count; ++i)
                line("  head id=" + std::to_string(g->print_heads->entries[i]->id) + " location=" +
                     std::to_string(g->print_heads->entries[i]->location) + " desc=" +
                     quoted(g->print_heads->entries[i]->description));
        }
        break;
    }
    case QV_OP_PANEL: {
        const CurrentPanel& p = r->panel;
        // The screen is taken as exactly rows*cols bytes and then quoted.
        std::string screen = p.screen.bytes() ? quoted(std::string(p.screen.bytes(), (size_t)p.rows * p.cols).c_str()) : "(null)";
        std::snprintf(b, sizeof b, " panel format=%u rows=%u cols=%u lock=%u", p.format, p.rows,
                      p.cols, p.lock_state);
        line(label + b + " screen=" + screen + " attributes=" +
             (p.attributes ? hex(p.attributes, p.attributes_length) : "(null)"));
        break;
    }
    case QV_STATUS_CODE: {
        const StatusReport& s = r->status;
        std::snprintf(b, sizeof b, " status kind=%u event=0x%04x", s.kind, s.event);
        std::string head = label + b;
        // Only kinds 1, 5, 6 and 255 carry a code. The block list is printed only for kinds 2 and
        // 3, and the alert list only for kind 4, so any other kind prints just the head line.
        if (s.kind == 1 || s.kind == 5 || s.kind == 6 || s.kind == 255)
            head += " code=" + std::to_string(s.code);
        line(head);
        if (s.kind == 2 || s.kind == 3)
            for (const StatusBlock* k = s.blocks; k; k = k->next) {
                std::snprintf(b, sizeof b, "  block area=%u location=%u id=%u alert=%u vkind=%u value=%u text=%s",
                              k->area, k->location, k->id, k->alert_code, k->value_kind, k->value,
                              quoted(k->text).c_str());
                line(b);
            }
        if (s.kind == 4)
            for (const EscapeAlert* a = s.alerts; a; a = a->next) {
                std::snprintf(b, sizeof b, "  alert severity=%u training=%u group=%u index=%u location=%u code=%u translation=%u desc=%s",
                              a->severity_level, a->training_level, a->group, a->group_index,
                              a->location, a->alert_code, a->description_translation,
                              quoted(a->description).c_str());
                line(b);
            }
        break;
    }
    case QV_TAG_VARS: {
        // Counted first, so the count line comes before the tag lines.
        int n = 0;
        for (const TagValue* v = r->tag_vars; v; v = v->next)
            ++n;
        line(label + " tagvars count=" + std::to_string(n));
        for (const TagValue* v = r->tag_vars; v; v = v->next) {
            const TagDef* d = tag_definition(v->index);
            const char* name = d && d->name.bytes() ? d->name.bytes() : "?";
            line("  tag " + std::string(name) + "=" + tag_value_text(v));
        }
        break;
    }
    default:
        line(label + " type=" + std::to_string(r->type));
        break;
    }
}

// user is the id from expect. An id it does not know prints as "[?]" and is counted nowhere. A
// null reply prints "null" and still counts toward wait_replies.
void reply_callback(void* reply, intptr_t user)
{
    auto it = pending.find(user);
    std::string label = it != pending.end() ? "[" + it->second.label + "]" : "[?]";
    if (it != pending.end())
        it->second.replies++;
    if (reply == nullptr)
        line(label + " null");
    else
        print_reply(label, (const ReturnInfo*)reply);
}

// Registers a request; its replies print under the label.
intptr_t expect(const std::string& label)
{
    // The label joins the name and the id, so the third request made with "entry" prints as
    // "[entry#3]".
    intptr_t id = next_request++;
    pending[id] = Pending{label + "#" + std::to_string(id), 0};
    return id;
}

// Runs the event loop until count replies have been counted for id, and returns only then.
// operator[] creates the entry when id was never registered.
void wait_replies(intptr_t id, int count)
{
    while (pending[id].replies < count)
        qv_process_events(-1, 0, 0);
}

bool address_arg(const Args& a, size_t i, AdapterAddress* out)
{
    // Prints "bad address" both when the word is missing and when it does not parse.
    if (i >= a.size() || !parse_address(a[i], out)) {
        line("bad address");
        return false;
    }
    return true;
}

// Sends a request through send(address, id) and waits for its reply.
template <typename Send>
void simple(const Args& a, const std::string& name, Send send, int replies = 1)
{
    // The address is always the command's first argument, a[1].
    AdapterAddress address;
    if (!address_arg(a, 1, &address))
        return;
    intptr_t id = expect(name);
    int r = send(&address, id);
    // Any result other than 1 is printed, but only a negative result skips the wait. A result of
    // 0, for example, prints "send result 0" and still waits for the replies.
    if (r != 1)
        line(name + ": send result " + std::to_string(r));
    if (r >= 0)
        wait_replies(id, replies);
}

// Builds a TagValue from name=value with the loaded tag table.
TagValue* make_value(const std::string& assignment)
{
    // A word without "=" gives the tag an empty text, which strtol reads as 0.
    size_t eq = assignment.find('=');
    std::string name = assignment.substr(0, eq);
    std::string text = eq == std::string::npos ? "" : assignment.substr(eq + 1);
    int index = find_tag_by_name(name.c_str());
    const TagDef* d = index >= 0 ? tag_definition((unsigned)index) : nullptr;
    if (d == nullptr) {
        line("unknown tag " + name);
        return nullptr;
    }
    // calloc leaves next null and an IP that inet_pton rejects all zeros.
    TagValue* v = (TagValue*)std::calloc(1, sizeof(TagValue));
    v->index = (uint16_t)index;
    // Base 0, so "0x10" reads as 16 and "010" as 8.
    long number = std::strtol(text.c_str(), nullptr, 0);
    // A text equal to one of the tag's list items replaces the number with that item's value, so
    // the names of enum and mask values can be typed as they are.
    for (const TagListItem* item = tag_item_list(d); item; item = item->next)
        if (item->text.bytes() && text == item->text.bytes())
            number = (long)item->value;
    switch (d->type) {
    case TAG_STRING: v->value.text = strdup(text.c_str()); break;
    case TAG_IP_ADDRESS: inet_pton(AF_INET, text.c_str(), v->value.ip); break;
    case TAG_BYTE: case TAG_ENUM_BYTE: case TAG_MASK_BYTE: case TAG_INDEX_OF_ARRAY:
        v->value.byte = (uint8_t)number;
        break;
    case TAG_INTEGER: case TAG_POSITIVE_INTEGER: case TAG_ENUM_WORD: case TAG_MASK_WORD:
        v->value.word = (uint16_t)number;
        break;
    // Every other type, the long ones among them, fills the 32-bit field.
    default: v->value.dword = (uint32_t)number; break;
    }
    return v;
}

// Declared ahead, because run_repeat runs commands through it.
int run_command(const Args& a);

// Kept at file level, because load_reply gets only the printer's index; run_load resets both
// before each load.
int load_answered = 0;
int load_errors = 0;

// Counts every reply, printing none of them. A null reply, or one that is not a printer entry,
// also counts as an error.
void load_reply(void* reply, intptr_t)
{
    const ReturnInfo* r = (const ReturnInfo*)reply;
    ++load_answered;
    if (r == nullptr || r->type != QV_PRINTER_ENTRY)
        ++load_errors;
}

// "load [window]": the server's printer list, then every printer's entry
// through the request window (the load window when none is given).
int run_load(const Args& a)
{
    AdapterAddress** list = nullptr;
    uint32_t count = 0;
    if (!qv_get_printer_list(&list, &count)) {
        line("load: list failed");
        return 0;
    }
    // Without an argument the library's own load window is used.
    int window = a.size() > 1 ? std::atoi(a[1].c_str()) : qv_load_window();
    load_answered = load_errors = 0;
    // The window is set only while the requests are issued and is set back to 0 right after, so
    // later commands send as before.
    qv_set_request_window(window);
    for (uint32_t i = 0; i < count; ++i)
        qv_get_printer_entry(list[i], load_reply, intptr_t(i));
    qv_set_request_window(0);
    // Runs the event loop until every printer has been answered, whether with an entry or not.
    while (uint32_t(load_answered) < count)
        qv_process_events(-1, 1, 0);
    line("load: count=" + std::to_string(count) + " answered=" + std::to_string(load_answered) +
         " errors=" + std::to_string(load_errors) + " window=" + std::to_string(window));
    // The caller owns the list and each entry, and frees them with std::free.
    for (uint32_t i = 0; i < count; ++i)
        std::free(list[i]);
    std::free(list);
    return 0;
}

int run_repeat(const Args& a)
{
    // "repeat N command ...": runs the inner command N times. A missing N gives 0 runs. The time
    // measured includes the waits for the replies.
    int n = a.size() > 1 ? std::atoi(a[1].c_str()) : 0;
    Args inner(a.begin() + 2, a.end());
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        run_command(inner);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char b[128];
    std::snprintf(b, sizeof b, "repeat: %d done in %.3f s", n, s);
    line(b);
    return 0;
}

int run_command(const Args& a)
{
    // Dispatches on the first word. Only an unknown command returns 1, which main ORs into the
    // exit status; every other path returns 0.
    const std::string& c = a[0];
    AdapterAddress address;
    if (c == "register") {
        OutsideRef version = nullptr;
        // The kind is cut to a byte; without it, 0 is used.
        int kind = a.size() > 1 ? std::atoi(a[1].c_str()) : 0;
        if (qv_register_client(server_text, (uint8_t)kind, &version))
            line("register: ok version=" + quoted(version));
        else
            line("register: failed");
    } else if (c == "unregister") {
        qv_unregister_client();
        line("unregister: state=" + std::to_string(qv_registration_state()));
    } else if (c == "list") {
        AdapterAddress** list = nullptr;
        uint32_t count = 0;
        if (!qv_get_printer_list(&list, &count)) {
            line("list: failed");
            return 0;
        }
        line("list: count=" + std::to_string(count));
        for (uint32_t i = 0; i < count; ++i) {
            line("  printer " + address_text(*list[i]));
            // Each entry is freed as soon as it is printed, and the array afterwards.
            std::free(list[i]);
        }
        std::free(list);
    } else if (c == "load") {
        return run_load(a);
    } else if (c == "listcount") {
        AdapterAddress** list = nullptr;
        uint32_t count = 0;
        if (!qv_get_printer_list(&list, &count)) {
            line("list: failed");
            return 0;
        }
        line("list: count=" + std::to_string(count));
        for (uint32_t i = 0; i < count; ++i)
            std::free(list[i]);
        std::free(list);
    } else if (c == "tagdefs") {
        int ok = qv_get_tag_definitions();
        // The count is read from QvTagTable whether or not the call succeeded.
        line(std::string("tagdefs: ") + (ok ? "ok" : "failed") + " count=" +
             std::to_string(QvTagTable.count));
    } else if (c == "printtags") {
        print_tag_table(QvTagTable.rows);
        std::fflush(stdout);
    } else if (c == "writetags") {
        // A static 1 MiB buffer is handed to the tag writer before it compiles the table; the
        // output file defaults to "tags.bin".
        static unsigned char buffer[1 << 20];
        set_tag_buffer(buffer);
        set_tag_buffer_length(sizeof buffer);
        int r = write_compiled_tags(QvTagTable.rows, QvTagTable.count, a.size() > 1 ? a[1].c_str() : "tags.bin");
        line("writetags: " + std::to_string(r));
    } else if (c == "pa") {
        int p, d;
        // Only the call's result is printed; p and d are left unprinted.
        line("pa: " + std::to_string(qv_get_printers_and_adapters(&p, &d)));
    } else if (c == "packetsize") {
        line("packetsize: " + std::to_string(qv_set_packet_size(std::atoi(a.size() > 1 ? a[1].c_str() : "0"))));
    } else if (c == "entry") {
        simple(a, c, [](const AdapterAddress* x, intptr_t id) { return qv_get_printer_entry(x, reply_callback, id); });
    } else if (c == "add" || c == "change") {
        // The three texts are a[2] to a[4], each empty when missing, and are shared by "add" and
        // "change".
        std::string n = a.size() > 2 ? a[2] : "", r = a.size() > 3 ? a[3] : "", w = a.size() > 4 ? a[4] : "";
        simple(a, c, [&](const AdapterAddress* x, intptr_t id) {
            return c == "add" ? qv_add_printer(x, n.c_str(), r.c_str(), w.c_str(), reply_callback, id)
                              : qv_change_printer(x, n.c_str(), r.c_str(), w.c_str(), reply_callback, id);
        });
    } else if (c == "remove") {
        simple(a, c, [](const AdapterAddress* x, intptr_t id) { return qv_remove_printer(x, reply_callback, id); });
    } else if (c == "regprinter") {
        simple(a, c, [](const AdapterAddress* x, intptr_t id) { return qv_register_printer(x, reply_callback, id); });
    } else if (c == "unregprinter") {
        simple(a, c, [](const AdapterAddress* x, intptr_t id) { return qv_unregister_printer(x, reply_callback, id); });
    } else if (c == "refresh") {
        simple(a, c, [](const AdapterAddress* x, intptr_t id) { return qv_refresh_printer(x, reply_callback, id); });
    } else if (c == "panel") {
        simple(a, c, [](const AdapterAddress* x, intptr_t id) { return qv_get_panel(x, reply_callback, id); });
    } else if (c == "lock") {
        simple(a, c, [](const AdapterAddress* x, intptr_t id) { return qv_lock_panel(x, reply_callback, id); });
    } else if (c == "unlock") {
        simple(a, c, [](const AdapterAddress* x, intptr_t id) { return qv_unlock_panel(x, reply_callback, id); });
    } else if (c == "press") {
        int button = a.size() > 2 ? std::atoi(a[2].c_str()) : 0;
        simple(a, c, [button](const AdapterAddress* x, intptr_t id) { return qv_press_button(x, button, reply_callback, id); });
    } else if (c == "regpanel" || c == "regstatus") {
        // Waits for n replies under one label (default 1), so a test can count the reports that
        // follow one registration.
        int n = a.size() > 2 ? std::atoi(a[2].c_str()) : 1;
        simple(a, c, [&](const AdapterAddress* x, intptr_t id) {
            return c == "regpanel" ? qv_register_panel(x, reply_callback, id) : qv_register_status(x, reply_callback, id);
        }, n);
    } else if (c == "unregpanel") {
        simple(a, c, [](const AdapterAddress* x, intptr_t id) { return qv_unregister_panel(x, reply_callback, id); });
    } else if (c == "unregstatus") {
        simple(a, c, [](const AdapterAddress* x, intptr_t id) { return qv_unregister_status(x, reply_callback, id); });
    } else if (c == "resetp") {
        simple(a, c, [](const AdapterAddress* x, intptr_t id) { return qv_reset_printer(x, reply_callback, id); });
    } else if (c == "reseta") {
        simple(a, c, [](const AdapterAddress* x, intptr_t id) { return qv_reset_adapter(x, reply_callback, id); });
    } else if (c == "gettags" || c == "settags") {
        // The command defaults to 4 and the group to 0. An index given as "-", or left out, is
        // passed as a null pointer.
        int command = a.size() > 2 ? std::atoi(a[2].c_str()) : 4;
        int group = a.size() > 3 ? std::atoi(a[3].c_str()) : 0;
        bool has_index = a.size() > 4 && a[4] != "-";
        uint16_t index = has_index ? (uint16_t)std::atoi(a[4].c_str()) : 0;
        TagValue* values = nullptr;
        TagValue** tail = &values;
        // Assignments from a[5] onward are read only for "settags". tail keeps them in their given
        // order, and a word naming an unknown tag is left out.
        for (size_t i = 5; c == "settags" && i < a.size(); ++i)
            if (TagValue* v = make_value(a[i])) {
                *tail = v;
                tail = &v->next;
            }
        simple(a, c, [&](const AdapterAddress* x, intptr_t id) {
            return c == "gettags" ? qv_get_tag_vars(x, command, group, has_index ? &index : nullptr, reply_callback, id)
                                  : qv_set_tag_vars(x, command, group, has_index ? &index : nullptr, values, reply_callback, id);
        });
        // The values were built for this request only and are handed to free_tag_values once it
        // has been answered.
        free_tag_values(values);
    } else if (c == "adapterget" || c == "adapterset") {
        if (!address_arg(a, 1, &address))
            return 0;
        // "adapterget" adds each word as a key in text form, and "adapterset" adds each key=value.
        // A refused word is reported, but the request is still sent with the rest.
        AdapterVarList* list = (AdapterVarList*)std::calloc(1, sizeof(AdapterVarList));
        for (size_t i = 2; i < a.size(); ++i) {
            size_t eq = a[i].find('=');
            int r = c == "adapterget" ? add_adapter_var_by_key(list, a[i].c_str(), AV_FORMAT_TEXT)
                                      : add_adapter_var_value(list, a[i].substr(0, eq).c_str(),
                                                              eq == std::string::npos ? "" : a[i].substr(eq + 1).c_str());
            if (r != 1)
                line(c + ": refused " + a[i]);
        }
        int r = c == "adapterget" ? qv_get_adapter_vars(&address, list) : qv_set_adapter_vars(&address, list);
        line(c + ": " + std::to_string(r));
        // After a get, each item prints as text when it is in text form, and as hex otherwise.
        for (AdapterVarItem* item = list->first; c == "adapterget" && item; item = item->next)
            line(std::string("  var ") + AdapterVarTable[item->row].keyword + "=" +
                 (item->format == AV_FORMAT_TEXT ? quoted((const char*)item->value)
                                                 : hex(item->value, item->value_length)));
        free_adapter_var_list(&list);
    } else if (c == "job") {
        // Needs the address and four more words: a number, sent as 16 bits, and three strings.
        // Each put_ call returns the bytes it wrote, and n adds them up into the body's length.
        if (!address_arg(a, 1, &address) || a.size() < 6)
            return 0;
        unsigned char body[1024];
        int n = qv_put_adapter(body, &address);
        n += put_u16(body + n, (unsigned)std::atoi(a[2].c_str()));
        n += put_string(body + n, a[3].c_str());
        n += put_string(body + n, a[4].c_str());
        n += put_string(body + n, a[5].c_str());
        intptr_t id = expect(c);
        qv_send_packet(QV_JOB_CMD, QV_REGISTER_JOB, 0, body, (uint32_t)n, reply_callback, id);
        wait_replies(id, 1);
    } else if (c == "raw") {
        // "raw a b [hex]": the two numbers, each cut to a byte, open the packet, and the optional
        // hex word is its body. With fewer than two numbers nothing is sent.
        if (a.size() < 3)
            return 0;
        std::vector<unsigned char> body = a.size() > 3 ? unhex(a[3]) : std::vector<unsigned char>();
        intptr_t id = expect(c);
        qv_send_packet((uint8_t)std::atoi(a[1].c_str()), (uint8_t)std::atoi(a[2].c_str()), 0,
                       body.data(), (uint32_t)body.size(), reply_callback, id);
        wait_replies(id, 1);
    } else if (c == "preq1" || c == "preq2") {
        std::vector<unsigned char> block = a.size() > 1 ? unhex(a[1]) : std::vector<unsigned char>();
        // The block is always exactly 12 bytes: a shorter hex word is padded with zeros and a
        // longer one is cut.
        block.resize(12);
        std::vector<unsigned char> data = a.size() > 2 ? unhex(a[2]) : std::vector<unsigned char>();
        QvCountedData counted{(uint16_t)data.size(), data.data()};
        intptr_t id = expect(c);
        if (c == "preq1")
            qv_printer_request_1(block.data(), reply_callback, id);
        else
            qv_printer_request_2(block.data(), &counted, reply_callback, id);
        wait_replies(id, 1);
    } else if (c == "pump") {
        // Runs the event loop for the given seconds (default 1), so replies that arrive without a
        // request waiting, such as later status reports, still print through reply_callback.
        double seconds = a.size() > 1 ? std::atof(a[1].c_str()) : 1;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds((long)(seconds * 1000));
        while (std::chrono::steady_clock::now() < end)
            qv_process_events(-1, 0, 50000);
    } else if (c == "tables") {
        line("tables: session=" + std::to_string(session_count()) + " sentq=" +
             std::to_string(sentq_count()) + " active=" + std::to_string(active_count()));
    } else if (c == "repeat") {
        return run_repeat(a);
    } else {
        line("unknown command " + c);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // stdout is line-buffered from the start, so the sink's messages and the reply lines come out
    // in the order they are written.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    NLSOpenCatalog(0);
    bool register_first = true;
    const char* trace = "-";
    int i = 1;
    // Options end at the first word that does not start with "-"; a lone "-" counts as a command
    // word.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != 0; ++i) {
        std::string o = argv[i];
        if (o == "-n") {
            register_first = false;
            continue;
        }
        // An option other than -n that has no value after it ends option parsing.
        if (i + 1 >= argc)
            break;
        // The value is consumed even for an option that is not known, which is then skipped
        // silently.
        const char* v = argv[++i];
        if (o == "-s")
            server_text = v;
        else if (o == "-p")
            qv_set_server_port((uint16_t)std::atoi(v));
        else if (o == "-d")
            DebugLevel = (int)std::strtol(v, nullptr, 0);
        else if (o == "-t")
            trace = v;
        else if (o == "-x")
            qv_set_time_scale((unsigned)std::atoi(v));
        else if (o == "-P")
            qv_set_packet_size(std::atoi(v));
    }
    // If the trace file cannot be opened, the program exits with 2 before it runs any command.
    if (open_trace_file(trace) != 0)
        return 2;
    std::vector<Args> commands(1);
    for (; i < argc; ++i) {
        // Each "+" starts a new command. Empty groups, such as those from a leading or doubled
        // "+", are skipped below.
        if (std::strcmp(argv[i], "+") == 0)
            commands.emplace_back();
        else
            commands.back().push_back(argv[i]);
    }
    // Unless -n is given, all commands run between one "register" and one "unregister", and
    // neither of these affects the exit status.
    if (register_first)
        run_command({"register"});
    int status = 0;
    for (const Args& a : commands)
        if (!a.empty())
            status |= run_command(a);
    if (register_first)
        run_command({"unregister"});
    close_trace_file();
    free_tag_table();
    return status;
}
