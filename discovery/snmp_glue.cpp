// Net-SNMP glue: start-up, MIB hand-over, sessions, requests and polling.
#include "discovery/snmp_glue.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "discovery/alloc.h"
#include "discovery/port_refusal.h"
#include "discovery/settings.h"
#include "discovery/trace.h"

namespace {

class SessionOwner;

// A request's callback data with the owner it belongs to.
struct RequestSlot : SnmpRequest {
    SessionOwner* owner;
};

// One probe's session and every request sent on it, owned together: the
// session is closed before its requests are freed, so that what the library
// calls back while closing (a time-out for each request still outstanding)
// finds its data, and once closing begins nothing reaches the probe.
class SessionOwner {
public:
    SessionOwner(netsnmp_session* session, int fd, in_addr peer)
        : session_(session), fd_(fd), peer_(peer)
    {
    }
    ~SessionOwner()
    {
        closing_ = true;
        if (session_ != nullptr)
            snmp_close(session_);
    }
    SessionOwner(const SessionOwner&) = delete;
    SessionOwner& operator=(const SessionOwner&) = delete;

    netsnmp_session* session() const { return session_; }
    int fd() const { return fd_; }
    // Whether a datagram to the destination went out on this session.
    bool sent_to(const sockaddr_in& to) const
    {
        return to.sin_addr.s_addr == peer_.s_addr &&
               to.sin_port == htons(lanscout_defaults::kSnmpPort);
    }
    // The requests still waiting for their outcome.
    std::vector<RequestSlot*> waiting() const
    {
        std::vector<RequestSlot*> w;
        for (const auto& r : requests_)
            if (!r->done)
                w.push_back(r.get());
        return w;
    }
    bool closing() const { return closing_; }
    void set_closing() { closing_ = true; }
    RequestSlot* add_request(SnmpProbeCallback callback, int argument, unsigned long long probe)
    {
        requests_.push_back(std::make_unique<RequestSlot>());
        RequestSlot* r = requests_.back().get();
        r->callback = callback;
        r->argument = argument;
        r->probe = probe;
        r->done = false;
        r->owner = this;
        return r;
    }

private:
    netsnmp_session* session_;
    int fd_;          // the session's socket
    in_addr peer_;    // the address its requests go to
    std::vector<std::unique_ptr<RequestSlot>> requests_;
    bool closing_ = false;
};

MibNode* mib_root = nullptr;
SnmpSettings settings_{};
std::unordered_map<netsnmp_session*, std::unique_ptr<SessionOwner>> open_sessions;
// The open sessions by their socket.
std::unordered_map<int, SessionOwner*> by_socket;
std::vector<std::unique_ptr<SessionOwner>> closing;
int in_library = 0;   // depth of calls that run callbacks (the library's, refusals)
// The request being handed to the library: a send failure it reports through
// the callback while still sending is the sender's to handle, not a reply.
RequestSlot* sending = nullptr;
bool sending_failed = false;
int sending_errno = 0;
const char* const kRule = "+------------------------------------------\n";

// Closes the sessions given up, unless the library is still inside a call
// that may be using them.
void close_pending()
{
    if (in_library > 0)
        return;
    ++in_library;
    while (!closing.empty()) {
        std::vector<std::unique_ptr<SessionOwner>> now;
        now.swap(closing);
        now.clear();
    }
    --in_library;
}

// One node of our tree as a node of the library's tree.
struct tree* to_library(const MibNode* n, struct tree* parent)
{
    auto* t = static_cast<struct tree*>(qv_calloc(1, sizeof(struct tree)));
    t->label = qv_strdup(n->label);
    t->subid = n->subid;
    t->parent = parent;
    t->modid = -1;
    t->number_modules = 1;
    t->module_list = &t->modid;
    t->tc_index = -1;
    t->type = n->type;
    t->access = MIB_ACCESS_READONLY;
    if (n->description != nullptr)
        t->description = qv_strdup(n->description);
    struct enum_list** tail = &t->enums;
    for (const MibEnum* e = n->enums; e != nullptr; e = e->next) {
        auto* le = static_cast<struct enum_list*>(qv_calloc(1, sizeof(struct enum_list)));
        le->value = e->value;
        le->label = qv_strdup(e->label);
        *tail = le;
        tail = &le->next;
    }
    set_function(t);
    struct tree** link = &t->child_list;
    for (const MibNode* c = n->child; c != nullptr; c = c->sibling) {
        *link = to_library(c, t);
        link = &(*link)->next_peer;
    }
    return t;
}

// Hands the loaded tree to the library: the children of our root hang under
// the library's top node of the same name (its "iso").
void hand_tree_to_library(const MibNode* root)
{
    for (struct tree* top = get_tree_head(); top != nullptr; top = top->next_peer) {
        if (std::strcmp(top->label, root->label) != 0 || top->subid != root->subid)
            continue;
        if (top->child_list != nullptr)
            return;   // the library has a tree of its own already
        struct tree** link = &top->child_list;
        for (const MibNode* c = root->child; c != nullptr; c = c->sibling) {
            *link = to_library(c, top);
            link = &(*link)->next_peer;
        }
        return;
    }
}

// The outcome of a request: the probe status, and the variables of an
// error-free response. Traces what came back.
int request_status(int operation, netsnmp_session* session, netsnmp_pdu* pdu,
                   netsnmp_variable_list** vars)
{
    *vars = nullptr;
    char peer[64] = "";
    if (session->peername != nullptr)
        std::snprintf(peer, sizeof peer, "%s", session->peername);
    if (operation != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE) {
        if (operation == NETSNMP_CALLBACK_OP_SEND_FAILED) {
            if (trace_on(TRACE_PROBE))
                trace_printf("| SNMP network send error\n");
        } else if (trace_on(TRACE_SNMP)) {
            trace_printf("| SNMP Timeout has occured\n");
        }
        return -1;
    }
    if (trace_on(TRACE_SNMP | TRACE_PROBE))
        trace_printf("| Got SNMP response from :%s\n", peer);
    if (pdu->command == SNMP_MSG_RESPONSE && pdu->errstat == SNMP_ERR_NOERROR) {
        *vars = pdu->variables;
        if (trace_on(TRACE_SNMP)) {
            trace_printf("%s| Got SNMP Variables from: %s\n", kRule, peer);
            for (netsnmp_variable_list* v = *vars; v != nullptr; v = v->next_variable) {
                char buf[1024];
                snprint_variable(buf, sizeof buf, v->name, v->name_length, v);
                trace_printf("| %s\n", visible_text(buf, std::strlen(buf)).c_str());
            }
            trace_printf("%s", kRule);
        }
        return 0;
    }
    bool response = pdu->command == SNMP_MSG_RESPONSE;
    if (trace_on(TRACE_SNMP)) {
        static const char* const names[] = {"", "ERR_TOOBIG\n", "ERR_NOSUCHNAME\n",
                                            "ERR_BADVALUE\n", "ERR_READONLY\n", "ERR_GENERR\n"};
        trace_printf(response ? "| SNMP Error has occured on %s: "
                              : "| SNMP Error has occured on %s :",
                     peer);
        long e = pdu->errstat;
        trace_printf("%s", e >= 1 && e <= 5 ? names[e] : "\n");
    }
    return response ? static_cast<int>(pdu->errstat) : 0x100;
}

// The library's callback for a request. A request ends only on a received
// message, on a time-out after the last retry or on a failed send; resends
// and connection notices leave it running. Once it has ended, or once its
// session is being closed, nothing more reaches the probe.
int request_callback(int operation, netsnmp_session* session, int, netsnmp_pdu* pdu, void* magic)
{
    auto* req = static_cast<RequestSlot*>(magic);
    if (req == nullptr || req->done || req->owner->closing())
        return 1;
    switch (operation) {
    case NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE:
        if (pdu == nullptr)
            return 1;
        break;
    case NETSNMP_CALLBACK_OP_TIMED_OUT:
        break;
    case NETSNMP_CALLBACK_OP_SEND_FAILED:
        if (req == sending) {
            sending_failed = true;
            sending_errno = session->s_errno;
            return 1;
        }
        break;
    default:
        return 1;
    }
    req->done = true;
    netsnmp_variable_list* vars = nullptr;
    int status = request_status(operation, session, pdu, &vars);
    if (!req->callback(status, session, vars, req))
        snmp_glue_close_later(session);
    return 1;
}

// The host refused the session's port: every request waiting on the session
// ends at once, as one that got no answer (status -1). The owner stays
// until they are through.
void refuse(SessionOwner* owner)
{
    netsnmp_session* s = owner->session();
    if (trace_on(TRACE_SNMP))
        trace_printf("| SNMP port unreachable on %s\n", s->peername);
    ++in_library;
    for (RequestSlot* r : owner->waiting()) {
        if (owner->closing())
            break;
        r->done = true;
        if (!r->callback(-1, s, nullptr, r))
            snmp_glue_close_later(s);
    }
    --in_library;
    close_pending();
}

// Reads the error reports of a session's socket; a refusal of a datagram
// that went to the session's host and port ends its requests. Reports of
// other destinations are read and dropped.
void take_refusals(int fd)
{
    auto it = by_socket.find(fd);
    if (it == by_socket.end())
        return;
    SessionOwner* owner = it->second;
    bool refused = false;
    for (const sockaddr_in& to : read_refusals(fd))
        refused = refused || owner->sent_to(to);
    if (refused)
        refuse(owner);
}

// The session's own callback, for messages that are no reply to an
// outstanding request (the library drops late replies itself): dropped.
int unmatched_message(int, netsnmp_session*, int, netsnmp_pdu*, void*)
{
    return 1;
}

}  // namespace

void snmp_glue_start(MibNode* root, const SnmpSettings& settings)
{
    mib_root = root;
    settings_ = settings;
    // Nothing may depend on /etc/snmp or MIB text files.
    setenv("MIBS", "", 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    // The library's own notes (such as the directories it creates) stay
    // quiet; its warnings and errors still reach standard error.
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_STDERR, LOG_WARNING);
    init_snmp("lanscout");
    if (root != nullptr)
        hand_tree_to_library(root);
}

void snmp_glue_stop()
{
    in_library = 0;
    for (auto& entry : open_sessions) {
        entry.second->set_closing();
        closing.push_back(std::move(entry.second));
    }
    open_sessions.clear();
    by_socket.clear();
    close_pending();
    snmp_close_sessions();
}

netsnmp_session* snmp_glue_open(const char* address)
{
    netsnmp_session s;
    snmp_sess_init(&s);
    s.version = SNMP_VERSION_1;
    std::string peer =
        std::string("udp:") + address + ":" + std::to_string(lanscout_defaults::kSnmpPort);
    s.peername = const_cast<char*>(peer.c_str());
    s.community = reinterpret_cast<u_char*>(const_cast<char*>(settings_.read_community));
    s.community_len = std::strlen(settings_.read_community);
    s.timeout = settings_.timeout_us;
    s.retries = settings_.retries;
    s.callback = unmatched_message;
    s.callback_magic = nullptr;
    netsnmp_session* ss = snmp_open(&s);
    if (ss == nullptr)
        return nullptr;
    // Keep the dotted address for traces.
    free(ss->peername);
    ss->peername = strdup(address);
    in_addr to{};
    inet_pton(AF_INET, address, &to);
    netsnmp_transport* t = snmp_sess_transport(snmp_sess_pointer(ss));
    int fd = t != nullptr ? t->sock : -1;
    auto owner = std::make_unique<SessionOwner>(ss, fd, to);
    // A host that refuses the port is done when it says so; one that stays
    // silent still gets the time-out and the retries.
    if (fd >= 0 && refusals_enable(fd))
        by_socket[fd] = owner.get();
    open_sessions.emplace(ss, std::move(owner));
    return ss;
}

void snmp_glue_close_later(netsnmp_session* session)
{
    auto it = open_sessions.find(session);
    if (it == open_sessions.end())
        return;   // being closed already
    it->second->set_closing();
    by_socket.erase(it->second->fd());
    closing.push_back(std::move(it->second));
    open_sessions.erase(it);
    close_pending();
}

int snmp_glue_sessions()
{
    return static_cast<int>(open_sessions.size() + closing.size());
}

SnmpSend snmp_send_failure_kind(int error)
{
    switch (error) {
    case ENOBUFS:
    case EAGAIN:
    case ENOMEM:
    case EINTR:
    case EMFILE:
    case ENFILE:
        return SnmpSend::Failed;
    default:
        return SnmpSend::Unreachable;
    }
}

SnmpSend snmp_glue_get(netsnmp_session* session, const char* const* names, int count,
                       SnmpProbeCallback callback, int argument, unsigned long long probe,
                       bool first)
{
    auto owner = open_sessions.find(session);
    if (owner == open_sessions.end())
        return SnmpSend::Failed;   // a session that is being closed takes nothing more
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
    bool tr = trace_on(TRACE_SNMP);
    if (tr)
        trace_printf(first ? "%s| Get the following SNMP Variables from %s:\n"
                           : "%s| Gets the following SNMP Variables from %s:\n",
                     kRule, session->peername);
    for (int i = 0; i < count; ++i) {
        oid name[MAX_OID_LEN];
        size_t len = 0;
        if (mib_resolve(mib_root, names[i], name, &len, MAX_OID_LEN) != 0) {
            std::printf("Invalid object identifier: %s\n", names[i]);
            continue;
        }
        if (tr)
            trace_printf("| %s\n", names[i]);
        snmp_add_null_var(pdu, name, len);
    }
    if (tr)
        trace_printf("%s", kRule);
    RequestSlot* req = owner->second->add_request(callback, argument, probe);
    ++in_library;
    sending = req;
    sending_failed = false;
    sending_errno = 0;
    int sent = snmp_async_send(session, pdu, request_callback, req);
    sending = nullptr;
    --in_library;
    if (sent != 0 && !sending_failed) {
        close_pending();
        return SnmpSend::Sent;
    }
    // Nothing of this request may reach the probe any more, even if the
    // library holds on to it.
    req->done = true;
    if (trace_on(TRACE_PROBE))
        trace_printf("| SNMP network send error\n");
    SnmpSend kind = SnmpSend::Failed;
    if (sending_failed)
        kind = snmp_send_failure_kind(sending_errno);
    else if (session->s_snmp_errno == SNMPERR_BAD_SENDTO)
        kind = snmp_send_failure_kind(session->s_errno);
    if (sent == 0)
        snmp_free_pdu(pdu);
    close_pending();
    return kind;
}

void snmp_glue_select_info(std::vector<pollfd>& fds, long* timeout_ms, bool* blocking)
{
    netsnmp_large_fd_set set;
    netsnmp_large_fd_set_init(&set, FD_SETSIZE);
    for (int round = 0;; ++round) {
        int numfds = 0;
        int block = 1;
        timeval tv{0, 0};
        NETSNMP_LARGE_FD_ZERO(&set);
        snmp_select_info2(&numfds, &set, &tv, &block);
        if (!block && tv.tv_sec == 0 && tv.tv_usec == 0 && round < 100) {
            snmp_glue_timeout();   // a deadline has passed already
            continue;
        }
        for (int fd = 0; fd < numfds; ++fd)
            if (NETSNMP_LARGE_FD_ISSET(fd, &set))
                fds.push_back(pollfd{fd, POLLIN, 0});
        *blocking = block != 0;
        if (!block)
            *timeout_ms = tv.tv_sec * 1000 + (tv.tv_usec + 999) / 1000;
        break;
    }
    netsnmp_large_fd_set_cleanup(&set);
}

void snmp_glue_timeout()
{
    ++in_library;
    snmp_timeout();
    run_alarms();
    --in_library;
    close_pending();
}

void snmp_glue_read(const std::vector<pollfd>& fds)
{
    // Error reports first: a refusal ends its session's requests, and
    // reading them clears the error the library's receive would get. A
    // socket with nothing but reports is not handed to the library, whose
    // receive would wait for a datagram.
    for (const pollfd& p : fds)
        if (p.revents & POLLERR)
            take_refusals(p.fd);
    netsnmp_large_fd_set set;
    netsnmp_large_fd_set_init(&set, FD_SETSIZE);
    bool any = false;
    for (const pollfd& p : fds)
        if (p.revents & POLLIN) {
            NETSNMP_LARGE_FD_SET(p.fd, &set);
            any = true;
        }
    if (any) {
        ++in_library;
        snmp_read2(&set);
        --in_library;
        close_pending();
    }
    netsnmp_large_fd_set_cleanup(&set);
}

std::string snmp_value_text(const netsnmp_variable_list* v)
{
    std::string text;
    if (v->type == ASN_OCTET_STR && v->val.string != nullptr) {
        text.assign(reinterpret_cast<const char*>(v->val.string), v->val_len);
    } else {
        char buf[512];
        snprint_value(buf, sizeof buf, v->name, v->name_length, v);
        text = buf;
    }
    if (text.size() > 256)
        text.resize(256);
    return text;
}
