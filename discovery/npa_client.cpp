// NPA client over UDP: send queues, sessions, reassembly and time-outs.
#include "discovery/npa_client.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

#include "discovery/alloc.h"
#include "discovery/port_refusal.h"
#include "discovery/printer_table.h"
#include "discovery/settings.h"
#include "discovery/trace.h"

namespace {

// Interval between sends of a command that waits for its reply; send_head sets the host's resend
// time this far ahead of each send.
constexpr long kResendMs = 5000;
// Time a reply has to finish once its first datagram opens a connection; npa_timer_step then
// reports NPA_CONNECT_TIMEOUT.
constexpr long kConnectionMs = 30000;
// send_head counts a try before each send and gives up when the count reaches this, so a command
// goes out at most four times and times out about 20 s after the first send (4 × 5000 ms).
constexpr int kTimeoutTry = 5;
// Size of the receive buffer in read_npa_packet; a longer datagram is cut by recvfrom and then
// fails the length check in parse_reply.
constexpr size_t kMaxDatagram = 1500;
// Most data bytes per command; npa_send cuts longer data to this, which keeps the 7-byte INA
// header, 6-byte NPA header and data inside send_head's buffer.
constexpr size_t kMaxData = 252;

// A queued command; the data buffer is owned and freed when the command leaves the queue.
struct NpaCommand {
    uint8_t session_flags;
    uint8_t command;
    uint8_t subcommand;
    unsigned char* data;
    size_t length;
    uint32_t packet_id;
    uint8_t reply_type;
    NpaCallback callback;
    void* user_data;
    NpaCommand* next;
};

// Frees a session record and its data blocks.
struct SessionFree {
    // Frees the data blocks first, then the record itself.
    void operator()(NpaSession* s) const;
};
using SessionPtr = std::unique_ptr<NpaSession, SessionFree>;

// A reply coming in for a waiting session: the copy that collects it is
// owned here; the waiting session is owned by the session list and ends
// only through end_session, which removes its connections first.
struct ActiveConnection {
    // Owned by the sessions list, not by this record; it stays valid because end_session removes
    // its connections before freeing it.
    NpaSession* waiting;
    SessionPtr copy;
    long long expiry;
};

}  // namespace

// One per pair of server address and INA port, found or made by find_host. The head of the queue
// is the command in flight, session is the session waiting on that head, and tries counts its
// sends so far.
struct NpaSendHost {
    sockaddr_in server;
    uint8_t ina_port;
    NpaCommand* queue;
    NpaSession* session;
    long long resend;   // 0: none
    int tries;
    NpaSendHost* next;
};

namespace {

// The one datagram socket for sends and replies; -1 before npa_init and after npa_shutdown.
int sock = -1;
// Newest host first; hosts are freed only by npa_shutdown.
NpaSendHost* hosts = nullptr;
// The one owner of the waiting sessions (newest first) and of the active
// connections.
std::list<SessionPtr> sessions;
// Newest first; deliver and the expiry step take a connection out of the list before its callback
// runs.
std::list<ActiveConnection> connections;
// Never 0: npa_send and npa_set_next_packet_id skip it.
uint32_t next_packet_id = 1;
// Port that acknowledgements of reply datagrams go to, on the replying server's address.
uint16_t ack_port = lanscout_defaults::kNpaAckPort;

// Milliseconds on the monotonic clock, so a change of wall time does not move resends or expiries.
long long monotonic_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// All timing reads go through this pointer; npa_set_clock swaps it.
long long (*now_ms)() = monotonic_ms;

bool trace_client()
{
    return trace_on(TRACE_NPA_CLIENT);
}

// The text lives in one static buffer, so each call overwrites the previous result.
const char* address_text(const sockaddr_in& a)
{
    static char buf[32];
    char ip[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    std::snprintf(buf, sizeof buf, "%s:%u", ip, ntohs(a.sin_port));
    return buf;
}

bool same_address(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port &&
           a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// ---- trace of datagrams ----------------------------------------------------

const char* command_name(unsigned command)
{
    switch (command) {
    case 0x01: return "Request Device Characteristics";
    case 0x02: return "Request Interpreter Characteristics";
    case 0x03: return "Printer Configuration Control";
    case 0x04: return "Request Device Status";
    case 0x05: return "Job Control Command";
    case 0x06: return "Request Logical Unit Characteristics";
    case 0xE0: return "Vantrel Extension";
    default: return "Unknown command";
    }
}

// Each bound equals its table's size; for example command 0x04 with sub 12 gives "supplies
// status", while sub 13 gives "unknown".
const char* subcommand_name(unsigned command, unsigned sub)
{
    static const char* const dev[] = {"summary", "reserved", "input", "output",
                                      "options characteristics"};
    static const char* const interp[] = {"summary", "font", "input", "output characteristics"};
    static const char* const config[] = {"read current printer configuration",
                                         "reset printer",
                                         "select error checking procedures",
                                         "select device status alert",
                                         "data loop back",
                                         "select host packet size",
                                         "reset host controlled counter",
                                         "select interpreter messages",
                                         "read interpreter messages selected"};
    static const char* const status[] = {"status summary", "input status", "output status",
                                         "input alert", "output alert", "jam alert",
                                         "operator intervention required alert", "warnings",
                                         "device service alert", "configuration change alert",
                                         "supplies alert", "printer statistics",
                                         "supplies status"};
    static const char* const job[] = {"start job", "end job", "query job"};
    switch (command) {
    case 0x01: return sub < 5 ? dev[sub] : "unknown";
    case 0x02: return sub < 4 ? interp[sub] : "unknown";
    case 0x03: return sub < 9 ? config[sub] : "unknown";
    case 0x04: return sub < 13 ? status[sub] : "unknown";
    case 0x05: return sub < 3 ? job[sub] : "unknown";
    case 0x06: return sub == 0 ? "summary" : "unknown";
    case 0xE0:
        switch (sub) {
        case 0x03: return "register for extension alerts";
        case 0x07: return "supply information";
        case 0x80: return "job page control";
        case 0xD0: return "push internal panel button";
        case 0xD1: return "internal panel control and monitor";
        case 0xD7: return "internal variable manager";
        case 0xD9: return "internal variable manager (indexed)";
        case 0xE0: return "push front panel button";
        case 0xE1: return "front panel control and monitor";
        default: return "unknown";
        }
    default: return "unknown";
    }
}

// The decoded NPA header of a request (reply false) or a reply.
void trace_npa_header(const unsigned char* npa, size_t n, bool reply, bool first)
{
    // Five bytes are the least an NPA header needs: start byte, two length bytes, flags and
    // command.
    if (n < 5 || npa[0] != 0xA5) {
        trace_printf("| NPA Start Packet = %02x.  This is not a valid NPA packet!\n",
                     n > 0 ? npa[0] : 0);
        return;
    }
    unsigned len = unsigned(npa[1]) << 8 | npa[2];
    unsigned flags = npa[3], command = npa[4];
    // Only the first datagram of a message carries a subcommand byte, so its header is 6 bytes and
    // a later one's is 5.
    unsigned sub = (first && n > 5) ? npa[5] : 0;
    char fl[8];
    std::snprintf(fl, sizeof fl, "%02x", flags);
    trace_printf("| NPA Header:  Len(%u)  Flag(%s)  Command(%02x)  Subcommand(%02x)\n", len, fl,
                 command, sub);
    std::string names = "| FLAGS : ";
    if (!reply) {
        if (flags & 0x80) names += "NOP ";
        names += (flags & 0x40) ? "NPAP " : "LU ";
        names += (flags & 0x20) ? "CONTINUE " : "COMPLETE ";
        names += (flags & 0x10) ? "REPLY " : "NOREPLY ";
        if (flags & 0x0f) names += "RESERVE BITS SET!!! ";
    } else {
        if (flags & 0x80) {
            // In a reply with the error bit set, bits 0x0c pick the kind: flags 0x88 gives index
            // 2, "CMD ERROR ".
            static const char* const kinds[] = {"CMD REJECTED ", "DATA ERROR ", "CMD ERROR ",
                                                "ADV ERROR "};
            names += kinds[(flags & 0x0c) >> 2];
        }
        names += (flags & 0x40) ? "NPAP " : "LU ";
        names += (flags & 0x20) ? "CONTINUE " : "COMPLETE ";
        names += (flags & 0x10) ? "REQUIRED RESPONSE " : "UNSOLICITED RESPONSE ";
        switch (flags & 0x03) {
        case 1: names += "Alert "; break;
        case 2: names += "IR "; break;
        case 3: names += "9XX Service Error "; break;
        default: break;
        }
    }
    trace_printf("%s\n", names.c_str());
    trace_printf("| Command: %s  Subcommand: %s\n", command_name(command),
                 subcommand_name(command, sub));
    size_t header = first ? 6 : 5;
    if (n > header) {
        trace_printf("| NPA Data:\n");
        trace_hex(npa + header, n - header);
    }
}

// Dumps a datagram built by send_head: its 7-byte INA header, then the NPA request from byte 7.
void trace_sent(const sockaddr_in& to, const unsigned char* d, size_t n)
{
    if (!trace_on(TRACE_NPA))
        return;
    trace_printf("| npa_send_data to : %s\n", address_text(to));
    unsigned port = d[2];
    trace_printf("| INA Header:  len %d  port ('%c',0x%02x)\n", int(d[0] << 8 | d[1]),
                 port >= 0x20 && port < 0x7f ? port : '.', port);
    trace_npa_header(d + 7, n - 7, false, true);
    trace_hex(d, n);
}

// ---- queues and sessions ---------------------------------------------------

void free_blocks(NpaDataBlock* b)
{
    // Saves next before freeing each block.
    while (b != nullptr) {
        NpaDataBlock* n = b->next;
        std::free(b->bytes);
        std::free(b);
        b = n;
    }
}

}  // namespace

void SessionFree::operator()(NpaSession* s) const
{
    // Copies and waiting sessions each own their own block list, so freeing one never touches
    // another's blocks.
    free_blocks(s->blocks);
    std::free(s);
}

namespace {

// Linear search of the owned sessions; callers use it after a callback has run, since the callback
// may have ended the session.
bool session_alive(const NpaSession* s)
{
    for (const SessionPtr& p : sessions)
        if (p.get() == s)
            return true;
    return false;
}

void remove_connections_of(const NpaSession* waiting)
{
    // Dropping a connection frees its copy without calling its callback.
    connections.remove_if([waiting](const ActiveConnection& c) { return c.waiting == waiting; });
}

void send_head(NpaSendHost* h);
void advance_queue(NpaSendHost* h);

// The end of a waiting session: every connection collecting a reply for it
// goes (their callbacks are not called), it leaves its send host, which
// moves on to its next command, and it is freed.
void end_session(NpaSession* w)
{
    // Connections go first so none is left pointing at the freed session.
    remove_connections_of(w);
    NpaSendHost* h = w->host;
    // The host moves on only when this session belongs to its command in flight; a session that
    // was kept after its command left the queue is no longer the host's.
    bool current = h != nullptr && h->session == w;
    if (current)
        h->session = nullptr;
    sessions.remove_if([w](const SessionPtr& p) { return p.get() == w; });
    if (current)
        advance_queue(h);
}

// Takes the head command out of the host's queue and sends the next one.
void advance_queue(NpaSendHost* h)
{
    // The head may already be gone; the counters are reset either way so the next head starts with
    // no tries.
    NpaCommand* c = h->queue;
    if (c != nullptr) {
        h->queue = c->next;
        std::free(c->data);
        std::free(c);
    }
    h->resend = 0;
    h->tries = 0;
    if (h->queue != nullptr)
        send_head(h);
}

// The head command got no reply after its last try.
void command_timed_out(NpaSendHost* h)
{
    // The callback gets the waiting session itself with status NPA_TIMEOUT, not a copy as for
    // replies.
    NpaSession* s = h->session;
    if (trace_client())
        trace_printf("| npa timeout: %s port 0x%02x\n", address_text(h->server), h->ina_port);
    // A head command without a session (reply type 0) is just dropped.
    if (s == nullptr) {
        advance_queue(h);
        return;
    }
    s->status = NPA_TIMEOUT;
    if (s->callback != nullptr)
        s->callback(s);
    // The hook runs after the callback, as in deliver and the expiry step.
    printer_table_npa_hook(s->server.sin_addr.s_addr, s->ina_port);
    // The callback may have ended the session, and end_session then already moved the queue on.
    if (!session_alive(s))
        return;
    if (!(s->flags & NPA_KEEP_SESSION)) {
        end_session(s);
        return;
    }
    // A kept session stays in the list, so a late reply can still match it, but it is detached
    // from the host and loses its open connections.
    remove_connections_of(s);
    if (h->session == s)
        h->session = nullptr;
    advance_queue(h);
}

// Sends one datagram. A send fails once on the error that an ICMP report
// for an earlier datagram (to any print server) left on the socket; the
// report itself waits in the error queue for the read step, so the send is
// made again.
ssize_t send_datagram(const sockaddr_in& to, const unsigned char* d, size_t n)
{
    if (sock < 0)
        return -1;
    ssize_t sent = -1;
    for (int attempt = 0; attempt < 2 && sent < 0; ++attempt)
        sent = sendto(sock, d, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent;
}

// Sends the head command and, for a command that waits for nothing, drops it and goes on to the
// next one in the same loop. A session is made only for a command with a nonzero reply type, and
// only once: resends find h->session already set.
void send_head(NpaSendHost* h)
{
    for (;;) {
        NpaCommand* c = h->queue;
        if (c == nullptr)
            return;
        // The session copies what a reply is matched against (address, port, command, subcommand,
        // reply type, packet id) and the callback to call.
        if (c->reply_type != 0 && h->session == nullptr) {
            auto* s = static_cast<NpaSession*>(qv_calloc(1, sizeof(NpaSession)));
            s->server = h->server;
            s->ina_port = h->ina_port;
            s->flags = c->session_flags;
            s->command = c->command;
            s->subcommand = c->subcommand;
            s->callback = c->callback;
            s->user_data = c->user_data;
            s->reply_type = c->reply_type;
            s->packet_id = c->packet_id;
            s->host = h;
            sessions.emplace_front(s);
            h->session = s;
            if (trace_client())
                trace_printf("| npa new session: %s cmd %02x sub %02x id %u\n",
                             address_text(h->server), s->command, s->subcommand, s->packet_id);
        }
        // Set before the try check, but command_timed_out resets it through advance_queue.
        h->resend = now_ms() + kResendMs;
        // The first call moves tries from 0 to 1 and sends; the fifth reaches 5 and times out
        // instead of sending.
        if (++h->tries >= kTimeoutTry) {
            command_timed_out(h);
            return;
        }
        unsigned char d[7 + 6 + kMaxData];
        size_t n = 0;
        // INA header: two bytes of length 5 (port plus the 4-byte packet id), then the INA port
        // and the packet id, most significant byte first.
        d[n++] = 0;
        d[n++] = 5;
        d[n++] = h->ina_port;
        d[n++] = static_cast<unsigned char>(c->packet_id >> 24);
        d[n++] = static_cast<unsigned char>(c->packet_id >> 16);
        d[n++] = static_cast<unsigned char>(c->packet_id >> 8);
        d[n++] = static_cast<unsigned char>(c->packet_id);
        // NPA header: start byte, then length = data + 3 for the flags, command and subcommand
        // bytes; 4 data bytes give a length field of 7.
        d[n++] = 0xA5;
        d[n++] = static_cast<unsigned char>((c->length + 3) >> 8);
        d[n++] = static_cast<unsigned char>(c->length + 3);
        // Reply type into the high nibble, with 0x40, shown as NPAP by the trace; reply type 1
        // sets 0x10, traced as REPLY.
        d[n++] = static_cast<unsigned char>((c->reply_type << 4) | 0x40);
        d[n++] = c->command;
        d[n++] = c->subcommand;
        std::memcpy(d + n, c->data, c->length);
        n += c->length;
        trace_sent(h->server, d, n);
        ssize_t sent = send_datagram(h->server, d, n);
        if (sent != static_cast<ssize_t>(n) && trace_client())
            trace_printf("| npa short send to %s: %zd of %zu\n", address_text(h->server), sent, n);
        // A session that waits for a reply stops the loop here; the resend time set above brings
        // send_head back.
        if (h->session != nullptr && !(h->session->flags & NPA_NO_REPLY))
            return;
        // Nothing to wait for: the command leaves the queue; on to the next.
        if (h->session != nullptr)
            h->session = nullptr;
        // Same removal as advance_queue, done inline so the loop, rather than a nested call, sends
        // the next head.
        NpaCommand* done = h->queue;
        h->queue = done->next;
        std::free(done->data);
        std::free(done);
        h->resend = 0;
        h->tries = 0;
    }
}

// Finds the host for this address and INA port, or makes an empty one at the head of the list.
NpaSendHost* find_host(const sockaddr_in& server, uint8_t ina_port)
{
    for (NpaSendHost* h = hosts; h != nullptr; h = h->next)
        if (same_address(h->server, server) && h->ina_port == ina_port)
            return h;
    auto* h = static_cast<NpaSendHost*>(qv_calloc(1, sizeof(NpaSendHost)));
    h->server = server;
    h->ina_port = ina_port;
    h->next = hosts;
    hosts = h;
    return h;
}

// Joins the blocks in sequence order into one; false when one is missing.
bool join_blocks(NpaSession* s)
{
    // First pass only checks that every sequence from 0 to blocks_expected - 1 is present and sums
    // their lengths, so nothing is changed when one is missing.
    size_t total = 0;
    for (uint16_t seq = 0; seq < s->blocks_expected; ++seq) {
        NpaDataBlock* b = s->blocks;
        while (b != nullptr && b->sequence != seq)
            b = b->next;
        if (b == nullptr)
            return false;
        total += b->length;
    }
    auto* joined = static_cast<NpaDataBlock*>(qv_calloc(1, sizeof(NpaDataBlock)));
    joined->bytes = static_cast<unsigned char*>(qv_malloc(total));
    size_t off = 0;
    // Second pass copies in sequence order; blocks arrived in any order and were prepended as they
    // came.
    for (uint16_t seq = 0; seq < s->blocks_expected; ++seq) {
        NpaDataBlock* b = s->blocks;
        while (b->sequence != seq)
            b = b->next;
        std::memcpy(joined->bytes + off, b->bytes, b->length);
        off += b->length;
    }
    // The joined block replaces the list, so npa_reply_data returns the whole reply as the head
    // block.
    joined->length = static_cast<uint16_t>(total > 0xffff ? 0xffff : total);
    free_blocks(s->blocks);
    s->blocks = joined;
    return true;
}

// The reply of a waiting session is complete: alert ordering, callback, and
// the end of the session (unless it is kept). The connection is taken out
// of the list before its callback runs.
void deliver(std::list<ActiveConnection>::iterator it)
{
    // Moved out and erased before the callback so the callback can send or end sessions without
    // this iterator; the copy is freed when conn goes out of scope.
    ActiveConnection conn = std::move(*it);
    connections.erase(it);
    NpaSession* w = conn.waiting;
    NpaSession* copy = conn.copy.get();
    bool call = true;
    // This command with bit 0x01 of its subcommand resets the last alert id of this session and of
    // every session for command 0xF0, subcommand 0xE1 on the same address at the NPA port, so the
    // next alert from that server is always delivered.
    if (copy->command == 0xFF && (copy->subcommand & 0x01)) {
        w->last_alert_id = 0;
        for (const SessionPtr& s : sessions)
            if (s->command == 0xF0 && s->subcommand == 0xE1 &&
                s->server.sin_addr.s_addr == w->server.sin_addr.s_addr &&
                s->server.sin_port == htons(lanscout_defaults::kNpaPort))
                s->last_alert_id = 0;
    } else if (copy->server_id != 0) {
        uint16_t last = w->last_alert_id;
        // An alert whose server id is not newer than the last one is dropped; last 10 and server
        // id 7 give a difference of 3, so the callback is skipped.
        if (last != 0 && last >= copy->server_id && uint16_t(last - copy->server_id) < 32769)
            call = false;   // an out-of-date alert
        else
            w->last_alert_id = copy->server_id;
    }
    // Read before the callback, which may end and free the waiting session.
    uint32_t address = w->server.sin_addr.s_addr;
    uint8_t ina_port = w->ina_port;
    if (call && copy->callback != nullptr)
        copy->callback(copy);
    printer_table_npa_hook(address, ina_port);
    // Ends the session after delivery unless it is kept, which frees it and moves its host's queue
    // on.
    if (session_alive(w) && !(w->flags & NPA_KEEP_SESSION))
        end_session(w);
}

// A reply datagram and what its headers say (layout in npa_client.h).
struct ReplyDatagram {
    const unsigned char* bytes;
    size_t length;
    sockaddr_in from;
    unsigned hlen = 0;            // INA header length after its first two bytes
    uint16_t ack = 0, seq = 0;
    uint8_t ina_port = 0;
    bool has_id = false;
    uint32_t packet_id = 0;
    const unsigned char* npa = nullptr;  // the NPA reply
    size_t npa_length = 0;
    uint8_t flags = 0, command = 0, subcommand = 0;
    uint8_t kind = 0;             // reply type: 1 for a reply or an error
    uint16_t server_id = 0;
};

// Reads the headers of g; null when they hold, else why the datagram is
// discarded.
const char* parse_reply(ReplyDatagram& g)
{
    const unsigned char* d = g.bytes;
    size_t n = g.length;
    if (n < 2)
        return "short INA header";
    g.hlen = unsigned(d[0]) << 8 | d[1];
    // hlen counts header bytes after the length field: 5 for ack, seq and port, 9 when a packet id
    // follows.
    if ((g.hlen != 5 && g.hlen != 9) || n < g.hlen + 2)
        return "bad INA header";
    g.ack = static_cast<uint16_t>(d[2] << 8 | d[3]);
    g.seq = static_cast<uint16_t>(d[4] << 8 | d[5]);
    g.ina_port = d[6];
    g.has_id = g.hlen == 9;
    if (g.has_id)
        g.packet_id = uint32_t(d[7]) << 24 | uint32_t(d[8]) << 16 | uint32_t(d[9]) << 8 | d[10];
    g.npa = d + g.hlen + 2;
    g.npa_length = n - (g.hlen + 2);
    const unsigned char* npa = g.npa;
    // The NPA length field counts the bytes after the first three, so a 10-byte NPA part needs 7;
    // a first datagram (seq 0) also needs the subcommand byte.
    if (g.npa_length < 5 || (unsigned(npa[1]) << 8 | npa[2]) + 3 != g.npa_length ||
        (g.seq == 0 && g.npa_length < 6))
        return "NPA length does not match the datagram";
    g.flags = npa[3];
    g.command = npa[4];
    g.subcommand = g.seq == 0 ? npa[5] : 0;
    // A reply or an error flag makes kind 1, which matches sessions sent with reply type 1.
    g.kind = (g.flags & 0x90) ? 1 : 0;
    // Ack minus seq gives a server id that stays the same across the datagrams of one message: ack
    // 12 with seq 2 gives 10; ack 0 leaves it 0.
    g.server_id = g.ack != 0 ? static_cast<uint16_t>(g.ack - g.seq) : 0;
    return nullptr;
}

void trace_reply(const ReplyDatagram& g)
{
    trace_printf("| INA Receive Header:  Len(%u)  ACK(%u)  Seq(%u)  port('%c',0x%02x)\n", g.hlen,
                 g.ack, g.seq, g.ina_port >= 0x20 && g.ina_port < 0x7f ? g.ina_port : '.',
                 g.ina_port);
    trace_npa_header(g.npa, g.npa_length, true, g.seq == 0);
    trace_hex(g.bytes, g.length);
}

// The active connection the datagram continues, or connections.end().
std::list<ActiveConnection>::iterator find_connection(const ReplyDatagram& g)
{
    // Matches the collecting copies, whose server id and packet id come from the reply's first
    // datagram; a datagram with no packet id matches on the rest.
    auto conn = connections.begin();
    for (; conn != connections.end(); ++conn) {
        const NpaSession* s = conn->copy.get();
        if (s->server.sin_addr.s_addr == g.from.sin_addr.s_addr && s->ina_port == g.ina_port &&
            s->command == g.command && s->reply_type == g.kind && s->server_id == g.server_id &&
            (!g.has_id || s->packet_id == g.packet_id))
            break;
    }
    return conn;
}

// The waiting session the datagram answers, or null.
NpaSession* waiting_session(const ReplyDatagram& g)
{
    for (const SessionPtr& p : sessions) {
        NpaSession* s = p.get();
        if (!same_address(s->server, g.from) || s->command != g.command || s->reply_type != g.kind)
            continue;
        // With NPA_FROM_PORT0 the reply must come from INA port 0 instead of the session's own
        // port.
        if ((s->flags & NPA_FROM_PORT0) ? g.ina_port != 0 : s->ina_port != g.ina_port)
            continue;
        // Only the first datagram of a reply carries the subcommand.
        if (!(s->flags & NPA_ANY_SUBCOMMAND) && g.seq == 0 && s->subcommand != g.subcommand)
            continue;
        if (g.has_id && s->packet_id != g.packet_id)
            continue;
        return s;
    }
    return nullptr;
}

// Opens a connection for the first datagram of a reply to a waiting
// session (its send queue stops resending); false when no session waits.
bool open_connection(const ReplyDatagram& g, std::list<ActiveConnection>::iterator* conn)
{
    NpaSession* w = waiting_session(g);
    if (w == nullptr)
        return false;
    // A session that takes any subcommand adopts the one this reply names.
    if ((w->flags & NPA_ANY_SUBCOMMAND) && g.seq == 0)
        w->subcommand = g.subcommand;
    // The copy shares the session's callback and fields but starts with no blocks, so it owns only
    // what this reply brings.
    auto* copy = static_cast<NpaSession*>(qv_malloc(sizeof(NpaSession)));
    *copy = *w;
    copy->blocks = nullptr;
    copy->blocks_received = 0;
    copy->blocks_expected = 0;
    copy->server_id = g.server_id;
    if (g.has_id)
        copy->packet_id = g.packet_id;
    connections.push_front(ActiveConnection{w, SessionPtr(copy), now_ms() + kConnectionMs});
    *conn = connections.begin();
    // A reply has begun, so the command stops being resent (resend 0 means none) and its try count
    // restarts.
    if (w->reply_type != 0 && w->host != nullptr && w->host->session == w) {
        w->host->resend = 0;
        w->host->tries = 0;
    }
    if (trace_client())
        trace_printf("| npa new connection: %s cmd %02x server id %u\n", address_text(g.from),
                     g.command, g.server_id);
    return true;
}

// Adds the datagram's data to the connection's blocks (a repeated one is
// dropped); true once every block of the reply is in.
bool add_block(NpaSession* copy, const ReplyDatagram& g)
{
    // Checking sequences before counting keeps blocks_received a count of distinct blocks; a
    // repeat returns false even when the reply is complete.
    for (NpaDataBlock* b = copy->blocks; b != nullptr; b = b->next)
        if (b->sequence == g.seq)
            return false;   // a repeated datagram
    size_t header = g.seq == 0 ? 6 : 5;
    auto* b = static_cast<NpaDataBlock*>(qv_calloc(1, sizeof(NpaDataBlock)));
    b->length = static_cast<uint16_t>(g.npa_length - header);
    b->sequence = g.seq;
    b->bytes = static_cast<unsigned char*>(qv_malloc(b->length));
    std::memcpy(b->bytes, g.npa + header, b->length);
    b->next = copy->blocks;
    copy->blocks = b;
    ++copy->blocks_received;
    if (g.seq == 0)
        copy->subcommand = g.subcommand;
    // Error flags add up in status: the error bit and the two kind bits 0x0c.
    if (g.flags & 0x80)
        copy->status |= g.flags & 0x8c;
    // A datagram without the continue bit is the last one: seq 2 sets blocks_expected to 3, and
    // the reply is complete once blocks 0, 1 and 2 have all come, in any order.
    if (!(g.flags & 0x20))
        copy->blocks_expected = static_cast<uint16_t>(g.seq + 1);
    return copy->blocks_expected != 0 && copy->blocks_received >= copy->blocks_expected;
}

}  // namespace

// After joining, the one block is the whole reply; with NPA_NO_ASSEMBLY the head is the block
// added last.
const unsigned char* npa_reply_data(const NpaSession* session, size_t* length)
{
    if (session->blocks == nullptr) {
        *length = 0;
        return nullptr;
    }
    *length = session->blocks->length;
    return session->blocks->bytes;
}

int npa_init()
{
    // Non-blocking, so read_npa_packet returns at once when nothing waits.
    sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (sock < 0) {
        std::fputs("npa_init: can't open datagram socket\n", stdout);
        return 3;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the system choose the local port.
    a.sin_port = 0;
    if (bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::fputs("npa_init: Can not bind NPA\n", stdout);
        close(sock);
        sock = -1;
        return 3;
    }
    // A print server that refuses the port is known as soon as it says so.
    refusals_enable(sock);
    // 0 on success; 3 when the socket cannot be made or bound.
    return 0;
}

// -1 when npa_init has not run or failed.
int npa_socket()
{
    return sock;
}

// Queues a command behind those already waiting for the same address and INA port, and sends it at
// once only when it is the head.
void npa_send(const sockaddr_in& server, uint8_t ina_port, uint8_t session_flags,
              uint8_t command, uint8_t subcommand, const unsigned char* data, size_t length,
              uint8_t reply_type, NpaCallback callback, void* user_data)
{
    if (length > kMaxData)
        length = kMaxData;
    NpaSendHost* h = find_host(server, ina_port);
    auto* c = static_cast<NpaCommand*>(qv_calloc(1, sizeof(NpaCommand)));
    c->session_flags = session_flags;
    c->command = command;
    c->subcommand = subcommand;
    c->data = static_cast<unsigned char*>(qv_malloc(length));
    if (length > 0)
        std::memcpy(c->data, data, length);
    c->length = length;
    // Each command gets the next packet id; after 0xFFFFFFFF the counter goes to 0 and is set to
    // 1.
    c->packet_id = next_packet_id++;
    if (next_packet_id == 0)
        next_packet_id = 1;
    c->reply_type = reply_type;
    c->callback = callback;
    c->user_data = user_data;
    NpaCommand** tail = &h->queue;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = c;
    if (trace_client())
        trace_printf("| npa queue: %s cmd %02x sub %02x id %u%s\n", address_text(server), command,
                     subcommand, c->packet_id, h->queue == c ? " (sent now)" : "");
    if (h->queue == c) {
        h->tries = 0;
        h->resend = 0;
        send_head(h);
    }
}

// Treats a refusal of the port as a timeout of each command in flight to that address; a host
// whose head has not been sent yet (tries 0) is left alone.
void npa_refused(const sockaddr_in& destination)
{
    for (NpaSendHost* h = hosts; h != nullptr; h = h->next) {
        if (!same_address(h->server, destination) || h->queue == nullptr || h->tries == 0)
            continue;
        if (trace_client())
            trace_printf("| npa port unreachable: %s port 0x%02x\n", address_text(h->server),
                         h->ina_port);
        command_timed_out(h);
    }
}

// Reads at most one datagram per call, matches it to a connection or a waiting session,
// acknowledges it, and delivers the reply once all blocks are in.
void read_npa_packet()
{
    // The refusals first: they also clear the error that would fail the
    // receive.
    for (const sockaddr_in& to : read_refusals(sock))
        npa_refused(to);
    unsigned char d[kMaxDatagram];
    sockaddr_in from{};
    socklen_t fromlen = sizeof from;
    ssize_t got = recvfrom(sock, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), &fromlen);
    if (got < 0)
        return;
    // The header fields are filled by parse_reply.
    ReplyDatagram g{d, static_cast<size_t>(got), from};
    bool tr = trace_on(TRACE_NPA);
    if (const char* why = parse_reply(g)) {
        if (tr) {
            trace_printf("| Received packet from : %s\n", address_text(from));
            trace_printf("| discarded: %s\n", why);
            trace_hex(g.bytes, g.length);
        }
        return;
    }
    if (tr)
        trace_reply(g);
    auto conn = find_connection(g);
    // An existing connection is looked for first; only when none matches can the datagram open one
    // for a waiting session.
    if (conn == connections.end() && !open_connection(g, &conn)) {
        if (tr || trace_client())
            trace_printf("No session wants this data!!!!!\n");
        return;
    }
    // The acknowledgement echoes the two ack bytes; it is sent before add_block, so a repeated
    // datagram is acknowledged again.
    if (g.ack != 0) {
        sockaddr_in to = from;
        to.sin_port = htons(ack_port);
        unsigned char a[2] = {d[2], d[3]};
        send_datagram(to, a, 2);
    }
    if (!add_block(conn->copy.get(), g))
        return;
    // Assembly is skipped for NPA_NO_ASSEMBLY; a missing block leaves the connection open.
    if (!(conn->copy->flags & NPA_NO_ASSEMBLY) && !join_blocks(conn->copy.get())) {
        std::fputs("Missing packet from response\n", stdout);
        return;   // abandoned; the connection expires unless the block comes
    }
    deliver(conn);
}

// Resends due commands, expires overdue connections, and returns milliseconds to the next
// deadline: 0 when none is pending, at least 1 when one is already due.
long npa_timer_step()
{
    long long now = now_ms();
    // The scan starts over after each resend, since send_head can run callbacks that change the
    // hosts and their queues.
    for (bool again = true; again;) {
        again = false;
        for (NpaSendHost* h = hosts; h != nullptr; h = h->next)
            if (h->resend != 0 && h->resend <= now && h->queue != nullptr) {
                if (trace_client())
                    trace_printf("| npa resend to %s (try %d)\n", address_text(h->server),
                                 h->tries + 1);
                send_head(h);
                again = true;
                break;
            }
    }
    // find_if starts again from the front each time, since each callback may change the connection
    // list.
    for (;;) {
        auto it = std::find_if(connections.begin(), connections.end(),
                               [now](const ActiveConnection& c) { return c.expiry <= now; });
        if (it == connections.end())
            break;
        if (trace_client())
            trace_printf("| npa connection expired: %s\n", address_text(it->copy->server));
        // The reply stays unfinished: status 2 to the callback, and the
        // waiting session ends too, so that late datagrams of the same
        // reply cannot call the callback a second time.
        ActiveConnection conn = std::move(*it);
        connections.erase(it);
        conn.copy->status = NPA_CONNECT_TIMEOUT;
        NpaSession* w = conn.waiting;
        printer_table_npa_hook(w->server.sin_addr.s_addr, w->ina_port);
        if (conn.copy->callback != nullptr)
            conn.copy->callback(conn.copy.get());
        if (session_alive(w) && !(w->flags & NPA_KEEP_SESSION))
            end_session(w);
    }
    // 0 stands for no deadline, as in resend.
    long long next = 0;
    for (NpaSendHost* h = hosts; h != nullptr; h = h->next)
        if (h->resend != 0 && (next == 0 || h->resend < next))
            next = h->resend;
    for (const ActiveConnection& c : connections)
        if (next == 0 || c.expiry < next)
            next = c.expiry;
    if (next == 0)
        return 0;
    // The clock is read again, since the callbacks above took time.
    long long left = next - now_ms();
    return left > 0 ? static_cast<long>(left) : 1;
}

// Adds the socket for reading and runs the timer step; blocking is set when no deadline is
// pending, otherwise the timeout is set to the time left.
void npa_select_hook(std::vector<pollfd>& fds, long* timeout_ms, bool* blocking)
{
    if (sock >= 0)
        fds.push_back(pollfd{sock, POLLIN, 0});
    long ms = npa_timer_step();
    *blocking = ms == 0;
    if (ms > 0)
        *timeout_ms = ms;
}

// Connections go before sessions so none outlives the session it refers to; then each host's
// queued commands and the host itself are freed.
void npa_shutdown()
{
    connections.clear();
    sessions.clear();
    while (hosts != nullptr) {
        NpaSendHost* h = hosts;
        hosts = h->next;
        while (h->queue != nullptr) {
            NpaCommand* c = h->queue;
            h->queue = c->next;
            std::free(c->data);
            std::free(c);
        }
        std::free(h);
    }
    if (sock >= 0)
        close(sock);
    sock = -1;
}

void npa_set_clock(long long (*clock)())
{
    // Null restores the monotonic clock.
    now_ms = clock != nullptr ? clock : monotonic_ms;
}

void npa_set_ack_port(uint16_t port)
{
    ack_port = port;
}

void npa_set_next_packet_id(uint32_t id)
{
    // 0 becomes 1, so 0 is never used as a packet id.
    next_packet_id = id == 0 ? 1 : id;
}
