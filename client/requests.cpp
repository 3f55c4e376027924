// Registration with the Corvane server, the blocking calls and one request
// call per server operation.
//
// Request bodies (after the AdapterAddress that starts every addressed
// body; strings are wire strings, numbers big-endian):
//   1/3 Add printer, 1/5 Change printer   name, read community, write community
//   2/6 Press button                      16-bit button number
//   4|5/240 Get tag vars                  group byte, index flag (0, or 1 + 16-bit index)
//   4|5/241 Set tag vars                  as 240, then the tag-value data stream
//   5/2 adapter data                      the given bytes
//   6/1 Register client (no address)      client kind byte
//   4/1 (no address)                      12 bytes
//   4/2 (no address)                      12 bytes, 16-bit length, data
// List of printers reply data: 16-bit count N, then N AdapterAddresses to
// the end of the data (a list longer than the field counts: N's low 16
// bits); a count that disagrees with the addresses, or bytes that are no
// address, make it malformed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/codec.h"
#include "client/qv_internal.h"
#include "client/server_wait.h"
#include "client/tags.h"
#include "client/trace.h"
#include "runtime/nls.h"

unsigned char qv_body_buffer[QV_BODY_BUFFER_SIZE];

int qv_open_socket(const char* server);
extern int qv_max_data_value;

namespace {

// User datum given to the requests whose replies may arrive undecoded: the
// undecoded form always passes 0, the decoded form the request's datum, so
// the callback can tell an ActiveEntry from a ReturnInfo.
constexpr intptr_t DECODED_MARK = 0x5156;

int registration_state = 0;
int printer_list_state = 0;
int printers_and_adapters_state = 0;
int tag_definitions_state = 0;
bool unregistering = false;
// The version text handed out by the last registration, and the one a
// registration reply brought while its registration waits.
char* server_version = nullptr;
char* reply_version = nullptr;
AdapterAddress** printer_list = nullptr;
uint32_t printer_list_count = 0;

// Undecoded reply data: the joined block of an Active entry.
bool reply_data(const ActiveEntry* e, const unsigned char** data, size_t* length)
{
    if (e == nullptr)
        return false;
    *data = e->data ? e->data->data : nullptr;
    *length = e->data ? e->data->length : 0;
    return true;
}

// The callbacks of the blocking calls act only while their call waits
// (state 0): nothing a call has handed out is replaced or freed by a reply
// that comes later.
void register_client_reply(void* reply, intptr_t user)
{
    if (registration_state != 0)
        return;
    const ActiveEntry* e = user == 0 ? (const ActiveEntry*)reply : nullptr;
    const unsigned char* data;
    size_t length;
    if (!reply_data(e, &data, &length) || (e->flags & QV_FLAG_ERROR)) {
        registration_state = -1;
        return;
    }
    size_t n = data ? strnlen((const char*)data, length) : 0;
    char* text = (char*)std::malloc(n + 1);
    if (text == nullptr) {
        registration_state = -1;
        return;
    }
    if (n)
        std::memcpy(text, data, n);
    text[n] = 0;
    reply_version = text;
    registration_state = 1;
}

void unregister_client_reply(void* reply, intptr_t user)
{
    if (!unregistering)
        return;
    const ReturnInfo* info = (const ReturnInfo*)reply;
    registration_state = info == nullptr || info->type != QV_SUCCESS ? -1 : 0;
}

void printer_list_reply(void* reply, intptr_t user)
{
    if (printer_list_state != 0)
        return;
    const ActiveEntry* e = user == 0 ? (const ActiveEntry*)reply : nullptr;
    const unsigned char* data;
    size_t length;
    if (!reply_data(e, &data, &length) || (e->flags & QV_FLAG_ERROR)) {
        printer_list_state = -1;
        return;
    }
    printer_list = nullptr;
    printer_list_count = 0;
    const int decoded = decode_printer_list(data, length, &printer_list, &printer_list_count);
    printer_list_state = decoded == 0 ? 1 : decoded == QV_LIST_MALFORMED ? -2 : -1;
}

void tag_definitions_reply(void* reply, intptr_t user)
{
    if (tag_definitions_state != 0)
        return;
    const ActiveEntry* e = user == 0 ? (const ActiveEntry*)reply : nullptr;
    const unsigned char* data;
    size_t length;
    if (!reply_data(e, &data, &length) || (e->flags & QV_FLAG_ERROR)) {
        tag_definitions_state = -1;
        return;
    }
    tag_definitions_state = read_tag_table(data, length) == 0 ? 1 : -1;
}

void printers_and_adapters_reply(void* reply, intptr_t user)
{
    if (printers_and_adapters_state != 0)
        return;
    const ReturnInfo* info = (const ReturnInfo*)reply;
    printers_and_adapters_state = info == nullptr || info->type == QV_ERROR ? -1 : 1;
}

// Pumps until *state is no longer 0 or limit seconds of real time passed;
// false when the time ran out first.
bool wait_within(const int* state, long seconds, long limit)
{
    using namespace std::chrono;
    auto end = steady_clock::now() + std::chrono::seconds(limit);
    while (*state == 0) {
        long long left = duration_cast<microseconds>(end - steady_clock::now()).count();
        if (left <= 0)
            return false;
        if (left > seconds * 1000000LL)
            left = seconds * 1000000LL;
        qv_process_events(-1, (long)(left / 1000000), (long)(left % 1000000));
    }
    return true;
}

// Sends a body laid out in qv_body_buffer: the address first, then extra
// bytes that fill() writes (returning their count, or -1 when they do not
// fit or cannot be encoded).
template <typename Fill>
int send_addressed(const AdapterAddress* address, uint8_t command, uint8_t sub, uint16_t flags,
                   RequestCallback cb, intptr_t user, Fill fill)
{
    int n = qv_put_adapter(qv_body_buffer, address);
    if (n < 0)
        return -1;
    int extra = fill(qv_body_buffer + n, sizeof qv_body_buffer - (size_t)n);
    if (extra < 0)
        return -1;
    return qv_send_packet(command, sub, flags, qv_body_buffer, (uint32_t)(n + extra), cb, user);
}

int send_plain(const AdapterAddress* address, uint8_t command, uint8_t sub, uint16_t flags,
               RequestCallback cb, intptr_t user)
{
    return send_addressed(address, command, sub, flags, cb, user,
                          [](unsigned char*, size_t) { return 0; });
}

// Three wire strings (printer name and communities).
int send_names(const AdapterAddress* address, uint8_t sub, const char* name, const char* read,
               const char* write, RequestCallback cb, intptr_t user)
{
    return send_addressed(address, QV_PRINTER_LIST, sub, 0, cb, user,
                          [&](unsigned char* p, size_t room) {
                              int a = qv_string_size(name), b = qv_string_size(read),
                                  c = qv_string_size(write);
                              if (a < 0 || b < 0 || c < 0 || (size_t)(a + b + c) > room)
                                  return -1;
                              int n = put_string(p, name);
                              n += put_string(p + n, read);
                              n += put_string(p + n, write);
                              return n;
                          });
}

int tag_request_head(unsigned char* p, int group, const uint16_t* index)
{
    p[0] = (unsigned char)group;
    if (index) {
        p[1] = 1;
        put_u16(p + 2, *index);
        return 4;
    }
    p[1] = 0;
    return 2;
}

}  // namespace

// --- registration and blocking calls ---

void qv_withdraw_requests(uint8_t command, uint8_t sub_command)
{
    for (int i = 0; session_key_at(i) >= 0;) {
        uint16_t cli = (uint16_t)session_key_at(i);
        SessionEntry* s = find_session(cli);
        if (s == nullptr || s->command != command || s->sub_command != sub_command) {
            ++i;
            continue;
        }
        for (int j = 0; ActiveEntry* a = active_at(j);) {
            if (a->cli_ident == cli)
                free_active_entry(detach_active(a->srv_ident));
            else
                ++j;
        }
        remove_sentq(cli);
        remove_session(cli, 1);
        // The server may still answer it.
        qv_rest_ident(cli, QV_IDENT_REST_UNFINISHED);
    }
}

void qv_wait_state(int* state, uint8_t command, uint8_t sub_command)
{
    if (pumpUntil([state] { return *state != 0; }, kReplyWaitSeconds))
        return;
    qv_withdraw_requests(command, sub_command);
    *state = -1;
}

int qv_register_client(const char* server, uint8_t client_kind, OutsideRef* version)
{
    return qv_register_client_within(server, client_kind, version, 0);
}

int qv_register_client_within(const char* server, uint8_t client_kind, OutsideRef* version,
                              long seconds)
{
    qv_time_scale_from_environment();
    // The text of an earlier registration is valid until this one.
    std::free(server_version);
    server_version = nullptr;
    registration_state = 0;
    if (!qv_open_socket(server)) {
        registration_state = -1;
        return 0;
    }
    unsigned char body[1] = {client_kind};
    qv_send_packet(QV_SERVER_INFO, QV_REGISTER_CLIENT, 0, body, 1, register_client_reply,
                   DECODED_MARK);
    if (seconds <= 0)
        qv_wait_state(&registration_state, QV_SERVER_INFO, QV_REGISTER_CLIENT);
    else if (!wait_within(&registration_state, 5, seconds))
        qv_withdraw_requests(QV_SERVER_INFO, QV_REGISTER_CLIENT);
    server_version = reply_version;
    reply_version = nullptr;
    if (registration_state == 1) {
        if (version)
            *version = server_version;
        return 1;
    }
    // A failed registration stays failed, so that a later unregistration
    // does not wait for a server that never answered.
    registration_state = -1;
    return 0;
}

int qv_unregister_client()
{
    return qv_unregister_client_within(0);
}

int qv_unregister_client_within(long seconds)
{
    if (qv_client_socket() < 0)
        return 1;
    unregistering = true;
    qv_send_packet(QV_SERVER_INFO, QV_UNREGISTER_CLIENT, 0, nullptr, 0, unregister_client_reply, 0);
    // At most the protocol time-out from the send, whatever the reply does
    // meanwhile (a complete reply whose DONE never comes is kept longer),
    // and at most the caller's seconds of real time.
    time_t deadline = qv_now() + QV_COMMAND_TIMEOUT;
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (registration_state > 0 && qv_now() < deadline) {
        long long left = std::chrono::duration_cast<std::chrono::microseconds>(
                             limit - std::chrono::steady_clock::now())
                             .count();
        if (seconds <= 0 || left > 1000000)
            left = 1000000;
        if (left <= 0)
            break;
        qv_process_events(-1, (long)(left / 1000000), (long)(left % 1000000));
    }
    if (registration_state > 0) {
        registration_state = -1;
        qv_withdraw_requests(QV_SERVER_INFO, QV_UNREGISTER_CLIENT);
    }
    unregistering = false;
    return 1;
}

int qv_registration_state()
{
    return registration_state;
}

int qv_get_printer_list(AdapterAddress*** list, uint32_t* count)
{
    printer_list_state = 0;
    qv_send_packet(QV_PRINTER_LIST, QV_GET_PRINTER_LIST, 0, nullptr, 0, printer_list_reply,
                   DECODED_MARK);
    qv_wait_state(&printer_list_state, QV_PRINTER_LIST, QV_GET_PRINTER_LIST);
    if (printer_list_state == -2)
        return QV_LIST_MALFORMED;
    if (printer_list_state != 1)
        return 0;
    *list = printer_list;
    *count = printer_list_count;
    printer_list = nullptr;
    printer_list_count = 0;
    return 1;
}

// The list is its counted printers: the count field, or for a list past
// 65,535 printers the field's low 16 bits, plus as many times 65,536 as the
// addresses that follow can be read. What follows the counted addresses is
// ignored; a list with fewer readable addresses than its count is
// malformed.
int decode_printer_list(const unsigned char* data, size_t length, AdapterAddress*** list,
                        uint32_t* count)
{
    *list = nullptr;
    *count = 0;
    if (length < 2)
        return QV_LIST_MALFORMED;
    uint16_t field;
    get_u16(data, &field);
    std::vector<AdapterAddress*> found;
    auto release_from = [&found](size_t first) {
        for (size_t i = first; i < found.size(); ++i)
            std::free(found[i]);
        found.resize(first < found.size() ? first : found.size());
    };
    // The reader needs writable data only for strings; addresses are read
    // from a const view.
    WireReader r(const_cast<unsigned char*>(data), length);
    r.skip(2);
    while (r.left() > 0) {
        AdapterAddress* a = (AdapterAddress*)std::calloc(1, sizeof(AdapterAddress));
        if (a == nullptr) {
            release_from(0);
            return -1;
        }
        if (!r.adapter(a)) {
            std::free(a);
            break;
        }
        found.push_back(a);
    }
    if (found.size() < field) {
        release_from(0);
        return QV_LIST_MALFORMED;
    }
    release_from(field + (found.size() - field) / 65536 * 65536);
    AdapterAddress** array = nullptr;
    if (!found.empty()) {
        array = (AdapterAddress**)std::malloc(found.size() * sizeof(AdapterAddress*));
        if (array == nullptr) {
            release_from(0);
            return -1;
        }
        std::copy(found.begin(), found.end(), array);
    }
    *list = array;
    *count = (uint32_t)found.size();
    return 0;
}

int qv_get_tag_definitions()
{
    tag_definitions_state = 0;
    qv_send_packet(QV_SERVER_INFO, QV_REQUEST_TAG_DEFINITIONS, 0, nullptr, 0,
                   tag_definitions_reply, DECODED_MARK);
    qv_wait_state(&tag_definitions_state, QV_SERVER_INFO, QV_REQUEST_TAG_DEFINITIONS);
    return tag_definitions_state == -1 ? 0 : 1;
}

int qv_get_printers_and_adapters(int* printers, int* adapters)
{
    printers_and_adapters_state = 0;
    *printers = 0;
    *adapters = 0;
    qv_request_printers_and_adapters(printers_and_adapters_reply, 0);
    qv_wait_state(&printers_and_adapters_state, QV_SERVER_INFO, QV_GET_PRINTERS_AND_ADAPTERS);
    return printers_and_adapters_state == -1 ? 0 : 1;
}

int qv_request_printers_and_adapters(RequestCallback cb, intptr_t user)
{
    return qv_send_packet(QV_SERVER_INFO, QV_GET_PRINTERS_AND_ADAPTERS, 0, nullptr, 0, cb, user);
}

int qv_set_packet_size(int size)
{
    if (size < QV_MIN_PACKET_SIZE || size > QV_MAX_PACKET_SIZE) {
        NLSPrint(msg::QVDpacketsize, QV_MAX_PACKET_SIZE);
        return -1;
    }
    qv_max_data_value = size - QV_PACKET_OVERHEAD;
    return qv_max_data_value;
}

// --- request calls ---

int qv_get_printer_entry(const AdapterAddress* a, RequestCallback cb, intptr_t user)
{
    return send_plain(a, QV_PRINTER_LIST, QV_GET_PRINTER_ENTRY, 0, cb, user);
}

int qv_add_printer(const AdapterAddress* a, const char* name, const char* read, const char* write,
                   RequestCallback cb, intptr_t user)
{
    return send_names(a, QV_ADD_PRINTER, name, read, write, cb, user);
}

int qv_remove_printer(const AdapterAddress* a, RequestCallback cb, intptr_t user)
{
    return send_plain(a, QV_PRINTER_LIST, QV_REMOVE_PRINTER, 0, cb, user);
}

int qv_change_printer(const AdapterAddress* a, const char* name, const char* read,
                      const char* write, RequestCallback cb, intptr_t user)
{
    return send_names(a, QV_CHANGE_PRINTER, name, read, write, cb, user);
}

int qv_register_printer(const AdapterAddress* a, RequestCallback cb, intptr_t user)
{
    return send_plain(a, QV_PRINTER_LIST, QV_REGISTER_PRINTER, 0, cb, user);
}

int qv_unregister_printer(const AdapterAddress* a, RequestCallback cb, intptr_t user)
{
    return send_plain(a, QV_PRINTER_LIST, QV_UNREGISTER_PRINTER, 0, cb, user);
}

int qv_refresh_printer(const AdapterAddress* a, RequestCallback cb, intptr_t user)
{
    return send_plain(a, QV_PRINTER_LIST, QV_REFRESH_PRINTER, 0, cb, user);
}

int qv_get_panel(const AdapterAddress* a, RequestCallback cb, intptr_t user)
{
    return send_plain(a, QV_OP_PANEL_CMD, QV_GET_PANEL, 0, cb, user);
}

int qv_lock_panel(const AdapterAddress* a, RequestCallback cb, intptr_t user)
{
    return send_plain(a, QV_OP_PANEL_CMD, QV_LOCK_PANEL, 0, cb, user);
}

int qv_unlock_panel(const AdapterAddress* a, RequestCallback cb, intptr_t user)
{
    return send_plain(a, QV_OP_PANEL_CMD, QV_UNLOCK_PANEL, 0, cb, user);
}

int qv_register_panel(const AdapterAddress* a, RequestCallback cb, intptr_t user)
{
    int sent = send_plain(a, QV_OP_PANEL_CMD, QV_REGISTER_PANEL, QV_SESSION_KEEP, cb, user);
    if (sent == 1)
        qv_note_registration(QV_OP_PANEL_CMD, a);
    return sent;
}

int qv_unregister_panel(const AdapterAddress* a, RequestCallback cb, intptr_t user)
{
    int sent = send_plain(a, QV_OP_PANEL_CMD, QV_UNREGISTER_PANEL, 0, cb, user);
    if (sent == 1)
        qv_note_unregistration(QV_OP_PANEL_CMD, a);
    return sent;
}

int qv_press_button(const AdapterAddress* a, int button, RequestCallback cb, intptr_t user)
{
    if (qv_tracing(TRACE_ENTRIES))
        std::fprintf(qv_trace(), "| Got %d, Press button %d\n", button, button & 0xFFFF);
    return send_addressed(a, QV_OP_PANEL_CMD, QV_PRESS_BUTTON, 0, cb, user,
                          [button](unsigned char* p, size_t) { return put_u16(p, (unsigned)button & 0xFFFF); });
}

int qv_register_status(const AdapterAddress* a, RequestCallback cb, intptr_t user)
{
    int sent = send_plain(a, QV_PRINTER_STATUS, QV_REGISTER_STATUS, QV_SESSION_KEEP, cb, user);
    if (sent == 1)
        qv_note_registration(QV_PRINTER_STATUS, a);
    return sent;
}

int qv_unregister_status(const AdapterAddress* a, RequestCallback cb, intptr_t user)
{
    int sent = send_plain(a, QV_PRINTER_STATUS, QV_UNREGISTER_STATUS, 0, cb, user);
    if (sent == 1)
        qv_note_unregistration(QV_PRINTER_STATUS, a);
    return sent;
}

int qv_reset_printer(const AdapterAddress* a, RequestCallback cb, intptr_t user)
{
    return send_plain(a, QV_PRINTER_CMD, QV_RESET_PRINTER, 0, cb, user);
}

int qv_reset_adapter(const AdapterAddress* a, RequestCallback cb, intptr_t user)
{
    return send_plain(a, QV_ADAPTER_CMD, QV_RESET_ADAPTER, 0, cb, user);
}

int qv_get_tag_vars(const AdapterAddress* a, int command, int group, const uint16_t* index,
                    RequestCallback cb, intptr_t user)
{
    return send_addressed(a, (uint8_t)command, QV_GET_TAG_VARS, 0, cb, user,
                          [&](unsigned char* p, size_t) { return tag_request_head(p, group, index); });
}

int qv_set_tag_vars(const AdapterAddress* a, int command, int group, const uint16_t* index,
                    const TagValue* values, RequestCallback cb, intptr_t user)
{
    return send_addressed(a, (uint8_t)command, QV_SET_TAG_VARS, 0, cb, user,
                          [&](unsigned char* p, size_t room) {
                              int n = tag_request_head(p, group, index);
                              size_t length = 0;
                              if (put_tag_vars(values, p + n, room - (size_t)n, &length) != 0)
                                  return -1;
                              return n + (int)length;
                          });
}

int qv_send_adapter_data(const AdapterAddress* a, const unsigned char* data, uint16_t length,
                         RequestCallback cb, intptr_t user)
{
    return send_addressed(a, QV_ADAPTER_CMD, QV_ADAPTER_DATA, 0, cb, user,
                          [&](unsigned char* p, size_t room) {
                              if (length > room)
                                  return -1;
                              if (length)
                                  std::memcpy(p, data, length);
                              return (int)length;
                          });
}

int qv_printer_request_1(const unsigned char block[12], RequestCallback cb, intptr_t user)
{
    std::memcpy(qv_body_buffer, block, 12);
    return qv_send_packet(QV_PRINTER_CMD, QV_PRINTER_REQUEST_1, 0, qv_body_buffer, 12, cb, user);
}

int qv_printer_request_2(const unsigned char block[12], const QvCountedData* data,
                         RequestCallback cb, intptr_t user)
{
    size_t n = data ? data->length : 0;
    if (14 + n > sizeof qv_body_buffer)
        return -1;
    std::memcpy(qv_body_buffer, block, 12);
    put_u16(qv_body_buffer + 12, (unsigned)n);
    if (n)
        std::memcpy(qv_body_buffer + 14, data->data, n);
    return qv_send_packet(QV_PRINTER_CMD, QV_PRINTER_REQUEST_2, 0, qv_body_buffer,
                          (uint32_t)(14 + n), cb, user);
}
