// Datagram transport of the server protocol: sending a request in
// fragments, resending unacknowledged fragments and FINs, and the receive
// path that acknowledges, gathers and finishes replies (the socket itself is
// client/socket.cpp).
//
// Every datagram starts with the 17-byte header (see client/trace.cpp for
// its layout). Control packets answered from a received packet (ACK, FIN,
// DONE) are the first 18 bytes of that packet with the flags rewritten:
//   ACK  = flags | 0x01 (high byte kept)   FIN = 0x0002   DONE = 0x0040
// A request's fragments carry CONTINUE (0x08) on all but the last, and
// RETRANSMIT (0x04) when sent again.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "client/codec.h"
#include "client/qv_internal.h"
#include "client/trace.h"
#include "runtime/display.h"

namespace {

unsigned char send_buffer[QV_SEND_BUFFER_SIZE];
// One byte more than the largest datagram taken, so that a longer one is
// seen and refused instead of being cut.
unsigned char recv_buffer[QV_RECV_BUFFER_SIZE + 1];
unsigned long resends = 0;
// Datagrams taken from the server's address (qv_server_datagrams).
unsigned long server_datagrams = 0;

const char* const DASHES_48 = "------------------------------------------------\n";
const char* const DASHES_52 = "----------------------------------------------------\n";
const char* const DASHES_46 = "----------------------------------------------\n";

const char* dotted(uint32_t ip_network)
{
    static char text[INET_ADDRSTRLEN];
    in_addr a;
    a.s_addr = ip_network;
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

void lay_header(unsigned char* p, uint16_t length, uint16_t flags, uint16_t seq, uint16_t cli,
                uint16_t srv, uint8_t command, uint8_t sub)
{
    p[0] = 0xBA;
    put_u16(p + 1, length);
    put_u16(p + 3, flags);
    put_u16(p + 5, seq);
    put_u16(p + 7, cli);
    put_u16(p + 9, srv);
    std::memset(p + 11, 0, 4);
    p[15] = command;
    p[16] = sub;
}

// Trace of one fragment sent or resent; data_offset is the fragment's place
// in the whole request body, whose secret ranges are masked.
void trace_fragment(const char* label, const unsigned char* packet, size_t data_length,
                    const SentqEntry* entry, size_t data_offset)
{
    if (!qv_tracing(TRACE_PACKETS))
        return;
    FILE* f = qv_trace();
    std::fputs(DASHES_48, f);
    std::fprintf(f, "| %s --> %s\n", label, dotted(qv_server_ip()));
    trace_header(packet);
    std::fputs("| QV_DATA:\n", f);
    size_t ranges[64];
    size_t n = qv_secret_ranges(entry->command, entry->sub_command, true, entry->data,
                                entry->length, ranges, 32);
    // Shift the ranges to the fragment.
    size_t shifted[64];
    size_t m = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t b = ranges[2 * i], e = ranges[2 * i + 1];
        if (e <= data_offset || b >= data_offset + data_length)
            continue;
        shifted[2 * m] = b > data_offset ? b - data_offset : 0;
        shifted[2 * m + 1] = e - data_offset;
        ++m;
    }
    trace_hex_dump_masked(packet + QV_HEADER_SIZE, data_length, 1, shifted, m);
    std::fputs(DASHES_48, f);
}

void trace_control_sent(const char* what, const unsigned char* packet, uint32_t ip, uint16_t port)
{
    if (!qv_tracing(TRACE_PACKETS))
        return;
    std::fprintf(qv_trace(), "| qv_recv_packet:SEND %s:  %s (%d)\n", what, dotted(ip), port);
    trace_header(packet);
}

void trace_line(const char* text)
{
    if (qv_tracing(TRACE_PACKETS))
        std::fputs(text, qv_trace());
}

// Queues an 18-byte control packet built from a received one; the control
// packets that answer one datagram (or the datagrams of one drain of the
// event pump) go out together.
void send_control(const unsigned char* packet, size_t length, uint16_t flags, const char* what,
                  uint32_t ip, uint16_t port)
{
    unsigned char control[QV_CONTROL_SIZE] = {};
    std::memcpy(control, packet, length < QV_CONTROL_SIZE ? length : QV_CONTROL_SIZE);
    put_u16(control + 3, flags);
    trace_control_sent(what, control, ip, port);
    qv_queue_control(control);
}

uint32_t fragments_for(uint32_t length, int max_data)
{
    return length == 0 ? 1 : (length + max_data - 1) / max_data;
}

// The request cannot be sent: its whole-command deadline is set to now, so
// the next Sentq timer pass reports the failure to its callback and removes
// its entries.
void fail_request(SentqEntry* entry)
{
    entry->fragment_count = 0;
    entry->ack_deadline = 0;
    entry->command_deadline = qv_now();
    qv_sentq_deadlines_changed(entry);
}

}  // namespace

// --- library state ---

int qv_max_data_value = QV_DEFAULT_PACKET_SIZE - QV_PACKET_OVERHEAD;

int qv_max_data()
{
    return qv_max_data_value;
}

unsigned long qv_resend_count()
{
    return resends;
}

void qv_close()
{
    qv_close_socket();
    resends = 0;
    qv_max_data_value = QV_DEFAULT_PACKET_SIZE - QV_PACKET_OVERHEAD;
    qv_reset_tables();
    qv_reset_idents();
    qv_forget_registrations();
}

// --- sending ---

namespace {
// The cli_ident of the last request sent whole, -1 before the first.
int last_sent = -1;
}  // namespace

int qv_send_packet(uint8_t command, uint8_t sub_command, uint16_t session_flags,
                   const unsigned char* data, uint32_t length, RequestCallback cb, intptr_t user)
{
    // The body is taken before the waits: they hand replies to callbacks,
    // which may lay out requests of their own in the same buffer.
    unsigned char* copy = length > 0 ? (unsigned char*)std::malloc(length) : nullptr;
    if (copy)
        std::memcpy(copy, data, length);
    // A request that cannot go out fails at once: its callback has the
    // failure form, and it no longer counts for flow control. A kept
    // session's (never counted) is told to its caller alone, by -1.
    auto refuse = [&] {
        std::free(copy);
        if (session_flags & QV_SESSION_KEEP)
            return -1;
        qv_lower_outstanding(session_flags);
        qv_deliver_failure(cb, user, command, sub_command, QV_TEXT_TRANSMIT_TIMEOUT);
        return 0;
    };
    // A wait that ends without room fails the request.
    if (!qv_flow_control_wait(session_flags) || !qv_window_wait(session_flags))
        return refuse();
    SchedulePollServer();

    int ident = qv_wait_cli_ident();
    if (ident < 0) {
        std::puts("qv_send_packet: every request identifier is in use");
        return refuse();
    }
    uint16_t cli = (uint16_t)ident;
    SessionEntry* session = add_session(cli, session_flags, cb, user);
    SentqEntry* entry = session ? add_sentq(cli) : nullptr;
    if (!session || !entry || (length > 0 && !copy)) {
        std::puts("qv_send_packet: out of memory");
        if (entry)
            remove_sentq(cli);
        if (session)
            remove_session(cli, 1);
        return refuse();
    }
    session->command = command;
    session->sub_command = sub_command;
    entry->command = command;
    entry->sub_command = sub_command;
    entry->flags = session_flags;
    entry->length = length;
    entry->data = copy;
    entry->acked_count = 0;
    std::memset(entry->acked, 0, sizeof entry->acked);

    int max_data = qv_max_data_value;
    uint32_t fragments = fragments_for(length, max_data);
    if (fragments > QV_MAX_FRAGMENTS) {
        std::printf("qv_send_packet: request of %u bytes needs more than %d fragments\n",
                    (unsigned)length, QV_MAX_FRAGMENTS);
        fail_request(entry);
        return 0;
    }

    lay_header(send_buffer, (uint16_t)(length + 11), 0, 0, cli, 0, command, sub_command);
    uint32_t offset = 0;
    uint16_t seq = 0;
    do {
        uint32_t remaining = length - offset;
        uint32_t n = remaining < (uint32_t)max_data ? remaining : (uint32_t)max_data;
        put_u16(send_buffer + 3, remaining > (uint32_t)max_data ? QV_FLAG_CONTINUE : 0);
        put_u16(send_buffer + 5, seq);
        if (n)
            std::memcpy(send_buffer + QV_HEADER_SIZE, copy + offset, n);
        trace_fragment("QV_SEND", send_buffer, n, entry, offset);
        if (!qv_send_datagram(send_buffer, QV_HEADER_SIZE + n)) {
            fail_request(entry);
            return 0;
        }
        offset += (uint32_t)max_data;
        ++seq;
    } while (offset < length);

    time_t now = qv_now();
    entry->fragment_count = (uint16_t)fragments;
    entry->command_deadline = now + QV_COMMAND_TIMEOUT;
    entry->ack_deadline = now + QV_RESEND_INTERVAL;
    qv_sentq_deadlines_changed(entry);
    last_sent = cli;
    return 1;
}

int qv_last_sent_ident()
{
    return last_sent;
}

int qv_resend_packet(SentqEntry* entry)
{
    SchedulePollServer();
    // The hook may run the timer passes; the entry is looked up again.
    uint16_t cli = entry->cli_ident;
    entry = find_sentq(cli);
    if (entry == nullptr)
        return 1;
    int max_data = qv_max_data_value;
    lay_header(send_buffer, (uint16_t)(entry->length + 11), 0, 0, cli, 0, entry->command,
               entry->sub_command);
    for (unsigned i = 0; i < entry->fragment_count; ++i) {
        if (entry->acked[i])
            continue;
        uint32_t offset = i * (uint32_t)max_data;
        if (offset > entry->length && entry->length > 0)
            break;
        uint32_t remaining = entry->length - offset;
        uint32_t n = remaining < (uint32_t)max_data ? remaining : (uint32_t)max_data;
        bool last = i + 1 == entry->fragment_count;
        put_u16(send_buffer + 3, QV_FLAG_RETRANSMIT | (last ? 0 : QV_FLAG_CONTINUE));
        put_u16(send_buffer + 5, (uint16_t)i);
        if (n)
            std::memcpy(send_buffer + QV_HEADER_SIZE, entry->data + offset, n);
        trace_fragment("QV_RESEND", send_buffer, n, entry, offset);
        ++resends;
        if (!qv_send_datagram(send_buffer, QV_HEADER_SIZE + n))
            return 0;
    }
    entry->ack_deadline = qv_now() + QV_RESEND_INTERVAL;
    qv_sentq_deadlines_changed(entry);
    return 1;
}

int qv_resend_fin(uint8_t command, uint8_t sub_command, uint16_t cli_ident, uint16_t srv_ident)
{
    SchedulePollServer();
    unsigned char fin[QV_CONTROL_SIZE] = {};
    lay_header(fin, 11, QV_FLAG_FIN, 0, cli_ident, srv_ident, command, sub_command);
    if (qv_tracing(TRACE_PACKETS)) {
        FILE* f = qv_trace();
        std::fputs(DASHES_48, f);
        std::fprintf(f, "| QV_RESEND_FIN --> %s\n", dotted(qv_server_ip()));
        trace_header(fin);
        std::fputs(DASHES_48, f);
    }
    ++resends;
    return qv_send_datagram(fin, QV_CONTROL_SIZE) ? 1 : 0;
}

void qv_ping_reply()
{
    qv_send_packet(QV_SERVER_INFO, QV_PING_CLIENT, 0, nullptr, 0, nullptr, 0);
}

int mark_fragment_acked(SentqEntry* entry, unsigned fragment)
{
    if (fragment >= entry->fragment_count)
        return -1;
    if (entry->acked[fragment])
        return 1;
    entry->acked[fragment] = 1;
    entry->acked_count++;
    return entry->acked_count == entry->fragment_count ? 0 : 1;
}

// --- fragment lists ---

int New_data_blk(DataBlock** list, const unsigned char* data, uint32_t length, uint16_t seq)
{
    DataBlock* b = (DataBlock*)std::calloc(1, sizeof(DataBlock));
    if (b == nullptr) {
        std::fputs("New_data_blk(): Malloc failed for new_data_blk\n", stdout);
        return 0;
    }
    if (length > 0) {
        b->data = (unsigned char*)std::malloc(length);
        if (b->data == nullptr) {
            std::fputs("New_data_blk(): Malloc failed for new_data_blk\n", stdout);
            std::free(b);
            return 0;
        }
        std::memcpy(b->data, data, length);
    }
    b->length = length;
    b->seq = seq;
    b->next = *list;
    *list = b;
    return 1;
}

DataBlock* find_data_block(DataBlock* list, uint16_t seq)
{
    for (; list; list = list->next)
        if (list->seq == seq)
            return list;
    return nullptr;
}

void count_data_blocks(const DataBlock* list, uint32_t* total, uint32_t* count)
{
    uint32_t t = 0, c = 0;
    for (; list; list = list->next) {
        t += list->length;
        ++c;
    }
    *total = t;
    *count = c;
}

DataBlock* combine_data(DataBlock** list)
{
    uint32_t total, count;
    count_data_blocks(*list, &total, &count);
    for (uint32_t i = 0; i < count; ++i)
        if (find_data_block(*list, (uint16_t)i) == nullptr) {
            std::fputs("Missing packet from response", stdout);
            return nullptr;
        }
    DataBlock* joined = (DataBlock*)std::calloc(1, sizeof(DataBlock));
    if (joined == nullptr) {
        std::fputs("combine_data(): Malloc failed for combined_data\n", stdout);
        return nullptr;
    }
    if (total > 0) {
        joined->data = (unsigned char*)std::malloc(total);
        if (joined->data == nullptr) {
            std::fputs("combine_data(): Malloc failed for combined_data->data\n", stdout);
            std::free(joined);
            return nullptr;
        }
        uint32_t offset = 0;
        for (uint32_t i = 0; i < count; ++i) {
            DataBlock* b = find_data_block(*list, (uint16_t)i);
            if (b->length)
                std::memcpy(joined->data + offset, b->data, b->length);
            offset += b->length;
        }
    }
    joined->length = total;
    joined->seq = 0;
    free_data_blocks(list);
    *list = joined;
    return joined;
}

void free_data_blocks(DataBlock** list)
{
    DataBlock* b = *list;
    while (b) {
        DataBlock* next = b->next;
        std::free(b->data);
        std::free(b);
        b = next;
    }
    *list = nullptr;
}

// --- receiving ---

namespace {

// Drops the blocks whose fragment number lies beyond the last one: a peer
// that numbered fragments past its last would otherwise make the reply
// look complete while a fragment is missing.
void drop_blocks_after(ActiveEntry* e, uint16_t last)
{
    DataBlock** link = &e->data;
    while (*link) {
        DataBlock* b = *link;
        if (b->seq > last) {
            *link = b->next;
            qv_reply_holds(e, -(ptrdiff_t)(sizeof(DataBlock) + b->length));
            std::free(b->data);
            std::free(b);
            e->fragment_count--;
        } else {
            link = &b->next;
        }
    }
}

// True when the reply's last fragment (the one without CONTINUE) and every
// fragment before it are held.
bool reply_complete(const ActiveEntry* e)
{
    return e->last_fragment != 0xFFFF && e->fragment_count == e->last_fragment + 1u;
}

void handle_done(uint16_t cli, uint16_t srv)
{
    trace_line("| Got a DONE\n");
    ActiveEntry* found = find_active(srv);
    if (found == nullptr) {
        trace_line("| No active session found.  Must have been alread processed\n");
        return;
    }
    // A DONE before the whole reply is held would deliver a part of it as
    // the whole: it is ignored, and the reply completes or times out.
    if (!reply_complete(found)) {
        trace_line("| Reply not complete.  DONE ignored.\n");
        return;
    }
    ActiveEntry* e = detach_active(srv);
    // What answers the datagrams handled so far goes out before a callback
    // runs (it may wait for another reply).
    qv_flush_controls();
    trace_line("| Complete command found.  Combine the data now.\n");
    if (combine_data(&e->data) != nullptr) {
        process_response(e);
    } else {
        // A reply that cannot be joined still ends its request.
        qv_lower_outstanding(e->session_flags);
        qv_deliver_failure(e->callback, e->user_data, e->command, e->sub_command,
                           QV_TEXT_NO_MEMORY);
    }
    remove_session(e->cli_ident, 0);
    remove_sentq(e->cli_ident);
    free_active_entry(e);
    (void)cli;
}

void handle_data(unsigned char* packet, size_t length, uint16_t flags, uint16_t seq, uint16_t cli,
                 uint16_t srv, uint32_t ip, uint16_t port)
{
    trace_line("| This is a data packet so ack it and process data.\n");
    // A copy of a fragment held already is answered only when the server
    // sent it again (its ACK was lost): a copy the network made was
    // answered with the first.
    const ActiveEntry* held = qv_find_active_quietly(srv);
    bool copy = held != nullptr && held->cli_ident == cli && find_data_block(held->data, seq);
    if (!copy || (flags & QV_FLAG_RETRANSMIT))
        send_control(packet, length, (uint16_t)(flags | QV_FLAG_ACK), "ACK", ip, port);

    if (seq >= QV_MAX_REPLY_FRAGMENTS) {
        trace_line("| Fragment number out of range.  Ignoring data.\n");
        return;
    }
    ActiveEntry* e = find_active(srv);
    if (e != nullptr) {
        if (e->cli_ident != cli || find_data_block(e->data, seq) != nullptr ||
            (e->last_fragment != 0xFFFF && seq > e->last_fragment)) {
            trace_line("| Already received this packet.  Ingoring data.\n");
            return;
        }
    } else {
        SessionEntry* s = find_session(cli);
        if (s == nullptr) {
            trace_line("| No session wants this data\n");
            trace_line(DASHES_46);
            return;
        }
        // A request takes one reply: a second one under another srv_ident
        // (a server that handled the request twice) would run the callback
        // again and could free what the first delivery handed out.
        if (s->answered && !(s->flags & QV_SESSION_KEEP)) {
            trace_line("| Request already answered.  Ignoring data.\n");
            return;
        }
        trace_line("| Found session for data\n");
        s->answered = 1;
        RequestCallback cb = s->callback;
        intptr_t user = s->user_data;
        e = add_active(srv);
        if (e == nullptr)
            return;
        remove_sentq(cli);
        e->callback = cb;
        e->user_data = user;
        e->session_flags = s->flags;
        e->command = packet[15];
        e->sub_command = packet[16];
        e->cli_ident = cli;
        e->srv_ident = srv;
        e->flags = flags;
        e->sender.kind = QV_ADDR_PORT_NUMBER;
        std::memcpy(e->sender.ip, &ip, 4);
        e->sender.port = port;
        e->last_fragment = 0xFFFF;
        e->data_deadline = qv_now() + QV_COMMAND_TIMEOUT;
        e->fin_deadline = 0;
        qv_active_deadlines_changed(e);
        qv_reply_opened(e);
    }
    trace_line("| adding data to active session\n");
    const uint32_t n = (uint32_t)(length - QV_HEADER_SIZE);
    if (New_data_blk(&e->data, packet + QV_HEADER_SIZE, n, seq)) {
        qv_reply_holds(e, (ptrdiff_t)(sizeof(DataBlock) + n));
        if (!(flags & QV_FLAG_CONTINUE)) {
            e->last_fragment = seq;
            drop_blocks_after(e, seq);
        }
        e->fragment_count++;
        if (reply_complete(e)) {
            time_t now = qv_now();
            e->data_deadline = now + QV_COMMAND_TIMEOUT;
            e->fin_deadline = now + QV_RESEND_INTERVAL;
            e->fin_interval = QV_RESEND_INTERVAL;
            qv_active_deadlines_changed(e);
            trace_line("| Got all the data.  Send a FIN. \n");
            send_control(packet, length, QV_FLAG_FIN, "FIN", ip, port);
        }
    }
    qv_bound_held_replies(cli);
}

void handle_datagram(unsigned char* packet, size_t length, uint32_t from_ip, uint16_t from_port)
{
    uint16_t flags, seq, cli, srv;
    get_u16(packet + 3, &flags);
    get_u16(packet + 5, &seq);
    get_u16(packet + 7, &cli);
    get_u16(packet + 9, &srv);

    if (flags & QV_FLAG_PING) {
        qv_ping_reply();
    } else if (flags & QV_FLAG_ACK) {
        SentqEntry* e = find_sentq(cli);
        if (e != nullptr) {
            e->ack_deadline = qv_now() + QV_RESEND_INTERVAL;
            qv_sentq_deadlines_changed(e);
            int r = mark_fragment_acked(e, seq);
            trace_line(r == 0 ? "| Got the last ACK\n" : "| Got an ACK\n");
        } else {
            trace_line("| Got an ACK\n");
        }
    } else if (flags & QV_FLAG_FIN) {
        trace_line(DASHES_52);
        trace_line("| GOT FIN\n");
        send_control(packet, length, QV_FLAG_DONE, "DONE", from_ip, from_port);
        SentqEntry* e = find_sentq(cli);
        if (e != nullptr) {
            e->fin_deadline = qv_now() + QV_COMMAND_TIMEOUT;
            qv_sentq_deadlines_changed(e);
        }
    } else if (flags & QV_FLAG_DONE) {
        handle_done(cli, srv);
    } else {
        handle_data(packet, length, flags, seq, cli, srv, from_ip, from_port);
    }
}

}  // namespace

void qv_handle_datagram(unsigned char* packet, size_t length, uint32_t from_ip, uint16_t from_port)
{
    if (length < QV_HEADER_SIZE)
        return;
    qv_begin_batch();
    handle_datagram(packet, length, from_ip, from_port);
    qv_end_batch();
}

int qv_receive_one()
{
    sockaddr_in from;
    ssize_t n = qv_receive_datagram(recv_buffer, sizeof recv_buffer, &from);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (qv_tracing(TRACE_PACKETS))
            std::fprintf(qv_trace(), "recv:error len = %d errno =%d\n", (int)n, errno);
        return errno == EINTR ? 0 : 1;
    }
    uint32_t ip = from.sin_addr.s_addr;
    uint16_t port = ntohs(from.sin_port);
    if (qv_tracing(TRACE_PACKETS)) {
        FILE* f = qv_trace();
        std::fputs(DASHES_52, f);
        std::fprintf(f, "| qv_recv_packet: from %s (%d)\n", dotted(ip), port);
    }
    // Only the server's address and port are answered; datagrams shorter
    // than the header or longer than the receive buffer are refused.
    if (!qv_from_server(from)) {
        trace_line("| Not from the server.  Datagram dropped.\n");
        return 1;
    }
    if (n < QV_HEADER_SIZE || n > QV_RECV_BUFFER_SIZE) {
        trace_line("| Bad datagram length.  Datagram dropped.\n");
        return 1;
    }
    ++server_datagrams;
    if (qv_tracing(TRACE_PACKETS)) {
        FILE* f = qv_trace();
        trace_header(recv_buffer);
        std::fputs("| QV data:\n", f);
        size_t ranges[64];
        uint16_t seq;
        get_u16(recv_buffer + 5, &seq);
        // A later fragment's place in its message is unknown: the whole of
        // it is masked when the message can carry a secret.
        size_t count = qv_secret_ranges(recv_buffer[15], recv_buffer[16], false,
                                        seq == 0 ? recv_buffer + QV_HEADER_SIZE : nullptr,
                                        (size_t)n - QV_HEADER_SIZE, ranges, 32);
        trace_hex_dump_masked(recv_buffer + QV_HEADER_SIZE, (size_t)n - QV_HEADER_SIZE, 1, ranges,
                              count);
    }
    qv_handle_datagram(recv_buffer, (size_t)n, ip, port);
    return 1;
}

void qv_recv_packet()
{
    qv_receive_one();
}

unsigned long qv_server_datagrams()
{
    return server_datagrams;
}
