// Host-name lookups on the c-ares resolver where the system takes names
// from the hosts file and DNS alone, all on one thread: the hosts file is
// read once when the thread starts and answers from memory; each name is
// asked of the name servers as the site's resolver asks them
// (host_names_servers.h: the servers in turn, each waited for its share of
// resolv.conf's time-out, for its attempts), on a c-ares channel of each
// server's own; the queries to a server go out at the pace its answers
// allow (host_names_pace.h), and one found lost (host_names_flights.h) is
// asked of it again first, each lookup until its deadline: the whole wait
// for a name after its first query went out, within the bound of its
// list. A server that goes a query's time-out with no answer to any query
// meanwhile (or refuses) is silent: the names pass it for the next while
// another answers. Where a name's queries go its whole wait with no answer
// from any server meanwhile, the lookups whose queries have not gone out
// yet end unnamed there. The thread ends when no lookup is left.
#include <arpa/nameser.h>
#include <ares.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/host_names.h"
#include "model/host_names_answer.h"
#include "model/host_names_file.h"
#include "model/host_names_flights.h"
#include "model/host_names_line.h"
#include "model/host_names_pace.h"
#include "model/host_names_servers.h"
#include "model/host_names_table.h"

namespace host_names {

namespace {

constexpr size_t kDriverStack = 256 * 1024;
// Asked of the kernel for a socket's answers (it allows up to its
// net.core.rmem_max), so that the answers of a window that come at once
// wait for the thread instead of being dropped.
constexpr int kReceiveBuffer = 1 << 20;
// Queries a server's channel holds at most: those of the window and those
// counted as lost, which it keeps until their answer or its time-out. Each
// needs an id of its own among 65,536 (c-ares 1.18 looks for a free one
// for ever).
constexpr size_t kMostPending = 32768;
// Queries of an address a server's pace asks again at most (lost by a
// later one's answer, or past the retry time-out within the server's
// time-out); the queries of each of the resolver's visits come beside.
constexpr int kMostAsks = 8;

struct Driver;

// A query handed to c-ares, for its end.
struct Query {
    Driver* driver;
    size_t server;
    Flights::Flight flight;
};

// What the socket callback of a server's channel is told.
struct SocketOwner {
    Driver* driver;
    size_t server;
};

// A name server: its channel, the pace of its queries and those under way,
// the addresses to ask it (again, or at their visit to it) and those taken
// to go out, and whether it is silent (a query went its time-out with no
// answer from it meanwhile, or it refused).
struct Server {
    explicit Server(Clock::duration timeout) : timeout(timeout), pace(timeout) {}
    ares_channel channel = nullptr;
    Clock::duration timeout;
    QueryPace pace;
    Flights flights;
    AskLine line;
    std::deque<uint32_t> toSend;
    size_t pending = 0;  // queries its channel holds
    // Queries past the retry time-out that the channel still holds: lost
    // for the pace only once it gives them up unanswered; a late answer
    // shows the server slow, not dropping.
    std::unordered_set<uint64_t> overdue;
    Clock::time_point lastAnswer = Clock::time_point::min();
    bool silent = false;
};

using Due = std::pair<Clock::time_point, uint32_t>;
// The end of a visit's time-out: when, the address, which visit, the
// server asked.
using VisitEnd = std::tuple<Clock::time_point, uint32_t, size_t, size_t>;

// An address's queries: when the first was taken to go out, how many, how
// many a pace asked again; its first server, the visit it is at, and
// whether that visit's query went out.
struct Asked {
    Clock::time_point first;
    int times = 0;
    int again = 0;
    size_t firstServer = 0;
    size_t visit = 0;
    bool visitAsked = false;
};

// The resolver's state on its thread: the names of the hosts file, and the
// name servers, whose sockets the thread polls.
struct Driver {
    std::shared_ptr<Table> table;
    std::string order;
    HostsNames hostsNames;
    std::string serverList;  // instead of resolv.conf's (Source::servers)
    ResolverOptions options;
    bool waitGiven = false;        // a test's whole wait for a name
    Clock::duration givenWait{0};
    ServerPlan plan{std::chrono::seconds(5), 2, 1};
    Clock::duration wait{0};  // for a name, from its first query
    std::vector<std::unique_ptr<Server>> servers;
    std::vector<std::unique_ptr<SocketOwner>> owners;
    std::vector<pollfd> sockets;
    std::vector<size_t> socketServer;  // the server of each socket
    uint64_t serial = 0;               // of the last query asked
    size_t nextFirst = 0;              // the next name's first server (rotate)
    AskLine fresh;                     // addresses not asked yet
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> deadlines;
    std::priority_queue<VisitEnd, std::vector<VisitEnd>, std::greater<VisitEnd>> visitEnds;
    std::unordered_map<uint32_t, Asked> asked;
    // Queries counted lost by a later one's answer, until theirs comes.
    std::unordered_set<uint64_t> lostByOrder;
    Clock::time_point lastAnswer = Clock::time_point::min();
    // A name's queries went its whole wait with no answer from any server
    // meanwhile: the addresses not asked yet are not asked, until an
    // answer comes.
    bool silent = false;
    bool sending = false;  // in askServers

    // The channels end first: they end what they still hold, and close
    // their sockets, through the driver.
    ~Driver()
    {
        for (auto& server : servers)
            if (server->channel)
                ares_destroy(server->channel);
    }
};

void socketState(void* data, ares_socket_t fd, int readable, int writable)
{
    auto* owner = static_cast<SocketOwner*>(data);
    Driver& d = *owner->driver;
    auto at = std::find_if(d.sockets.begin(), d.sockets.end(),
                           [fd](const pollfd& p) { return p.fd == fd; });
    if (!readable && !writable) {
        if (at != d.sockets.end()) {
            d.socketServer.erase(d.socketServer.begin() + (at - d.sockets.begin()));
            d.sockets.erase(at);
        }
        return;
    }
    if (at == d.sockets.end()) {
        at = d.sockets.insert(d.sockets.end(), pollfd{fd, 0, 0});
        d.socketServer.push_back(owner->server);
    }
    at->events = short((readable ? POLLIN : 0) | (writable ? POLLOUT : 0));
}

// The c-ares library, set up once; false when it cannot be.
bool aresReady()
{
    static std::once_flag initialised;
    static int status = ARES_SUCCESS;
    std::call_once(initialised, [] { status = ares_library_init(ARES_LIB_INIT_ALL); });
    return status == ARES_SUCCESS;
}

// A channel of the options below; with owner, to its server's sockets.
bool openChannel(Driver& d, ares_channel* channel, SocketOwner* owner)
{
    ares_options options{};
    options.sock_state_cb = socketState;
    options.sock_state_cb_data = owner;
    options.socket_receive_buffer_size = kReceiveBuffer;
    // An answer marked truncated (or longer than a datagram) is taken as it
    // came, never asked again over TCP: c-ares 1.18 ends every lookup under
    // way with a name server whose TCP connection fails, so that one such
    // answer would cost a list all its names.
    // An answer of "server failure", "refused" or "not implemented" is
    // handed on as it came (c-ares 1.18 would end the query of a channel
    // with one server as if the server's host had refused it): the name
    // goes on to the next server, as the site's resolver does.
    options.flags = ARES_FLAG_IGNTC | ARES_FLAG_NOCHECKRESP;
    // Each channel has one server and sends each query once; it holds the
    // query for the whole wait for a name, so that a late answer to it
    // still names the address. The servers' turns, and a lost query asked
    // again, are the thread's.
    options.timeout = int(std::min<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(d.wait).count(), 3600 * 1000));
    options.tries = 1;
    const int mask = ARES_OPT_SOCK_STATE_CB | ARES_OPT_SOCK_RCVBUF | ARES_OPT_FLAGS |
                     ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES;
    if (ares_init_options(channel, &options, mask) != ARES_SUCCESS)
        return false;
    return d.serverList.empty() ||
           ares_set_servers_ports_csv(*channel, d.serverList.c_str()) == ARES_SUCCESS;
}

// The name servers of resolv.conf (or the test's), as glibc takes them:
// the first three; none when they cannot be read.
std::vector<ares_addr_port_node> serverAddresses(Driver& d)
{
    std::vector<ares_addr_port_node> found;
    ares_channel probe = nullptr;
    if (!openChannel(d, &probe, nullptr)) {
        if (probe)
            ares_destroy(probe);
        return found;
    }
    ares_addr_port_node* list = nullptr;
    if (ares_get_servers_ports(probe, &list) == ARES_SUCCESS)
        for (ares_addr_port_node* n = list; n && found.size() < ServerPlan::kMostServers;
             n = n->next) {
            found.push_back(*n);
            found.back().next = nullptr;
        }
    ares_free_data(list);
    ares_destroy(probe);
    return found;
}

// The plan of a name's queries for this many servers: as the site's
// resolver asks them, stretched to a test's wait.
void makePlan(Driver& d, size_t count)
{
    d.plan = ServerPlan(d.options.timeout, d.options.attempts, count);
    if (d.waitGiven)
        d.plan.scaleTo(d.givenWait);
    d.wait = d.plan.wait();
}

bool openServers(Driver& d)
{
    if (!aresReady())
        return false;
    // Held as long as the whole wait before the servers are known.
    makePlan(d, 1);
    std::vector<ares_addr_port_node> addresses = serverAddresses(d);
    if (addresses.empty())
        return false;
    makePlan(d, addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
        d.servers.push_back(std::make_unique<Server>(d.plan.timeout(i)));
        d.owners.push_back(std::make_unique<SocketOwner>(SocketOwner{&d, i}));
        Server& s = *d.servers.back();
        if (!openChannel(d, &s.channel, d.owners.back().get()) ||
            ares_set_servers_ports(s.channel, &addresses[i]) != ARES_SUCCESS)
            return false;
    }
    return true;
}

bool openDriver(Driver& d, const std::string& hostsFile)
{
    // A hosts file that cannot be read names nothing, as for the system's
    // resolver.
    if (d.order.find('f') != std::string::npos)
        readHostsFile(hostsFile, &d.hostsNames);
    return d.order.find('b') == std::string::npos || openServers(d);
}

// Runs the steps of an address from step on, with the lock held: the
// hosts file answers at once; the name servers' step waits its turn.
void runSteps(Table& t, Driver& d, uint32_t address, size_t step)
{
    for (; step < d.order.size(); ++step) {
        if (d.order[step] == 'b') {
            d.fresh.add(address);
            return;
        }
        auto at = d.hostsNames.find(address);
        if (at != d.hostsNames.end() && nameFit(at->second.c_str(), false)) {
            answer(t, address, 0, at->second.c_str(), false);
            return;
        }
    }
    answer(t, address, -1, "", false);
}

bool running(Table& t, uint32_t address)
{
    auto entry = t.entries.find(address);
    return entry != t.entries.end() && entry->second.state == Lookup::Running;
}

// Whether the address's lookup is still to be asked of the name servers
// (running, before its deadline).
bool toAsk(Table& t, uint32_t address, Clock::time_point now)
{
    auto entry = t.entries.find(address);
    return entry != t.entries.end() && entry->second.state == Lookup::Running &&
           now < entry->second.deadline;
}

std::vector<bool> silentServers(const Driver& d)
{
    std::vector<bool> silent;
    for (const auto& s : d.servers)
        silent.push_back(s->silent);
    return silent;
}

// The server an address is to be asked of now.
size_t serverOf(const Driver& d, const Asked& a)
{
    return d.plan.server(a.firstServer, a.visit);
}

// A query of the address is about to go out to its visit's server; with
// the first, its lookup waits for the name from now on, within its list's
// bound; with the first of a visit, the visit's time-out runs.
void countQuery(Table& t, Driver& d, uint32_t address, Asked& a, Clock::time_point now)
{
    if (a.times++ == 0) {
        a.first = now;
        Entry& e = t.entries[address];
        if (now + d.wait < e.deadline) {
            e.deadline = now + d.wait;
            d.deadlines.emplace(e.deadline, address);
        }
    }
    if (!a.visitAsked) {
        a.visitAsked = true;
        const size_t server = serverOf(d, a);
        d.visitEnds.emplace(now + d.servers[server]->timeout, address, a.visit, server);
    }
}

// The name servers went silent: the lookups not asked of them yet end
// unnamed; with the lock held.
void giveUpUnasked(Table& t, Driver& d)
{
    for (uint32_t a : d.fresh.waiting()) {
        Entry& e = t.entries[a];
        if (e.state == Lookup::Running && d.asked.count(a) == 0)
            finish(t, e, Lookup::GivenUp);
    }
}

// A name went its whole wait: with no answer from any server since it was
// first asked, the name servers are silent.
void wentUnanswered(Table& t, Driver& d, uint32_t address)
{
    auto sent = d.asked.find(address);
    if (sent != d.asked.end() && sent->second.times > 0 && d.lastAnswer < sent->second.first &&
        !d.silent) {
        d.silent = true;
        giveUpUnasked(t, d);
    }
}

// Whether a server has room for one more query.
bool room(const Server& s)
{
    return s.flights.size() + s.toSend.size() < s.pace.window() &&
           s.pending + s.toSend.size() < kMostPending;
}

// Takes the addresses to ask a server again, or at their visit to it, as
// far as its window and pace allow.
void fillServer(Table& t, Driver& d, size_t index, Clock::time_point now)
{
    Server& s = *d.servers[index];
    while (room(s) && !s.line.empty()) {
        const uint32_t a = s.line.front();
        auto at = d.asked.find(a);
        if (at != d.asked.end() && toAsk(t, a, now) && serverOf(d, at->second) == index &&
            !s.flights.under(a)) {
            if (!s.pace.mayAsk(now))
                return;
            countQuery(t, d, a, at->second, now);
            s.toSend.push_back(a);
        }
        s.line.pop();
    }
}

// Takes the addresses not asked yet, each to its first server, as far as
// that server's window and pace allow.
void fillFresh(Table& t, Driver& d, Clock::time_point now)
{
    const std::vector<bool> silent = silentServers(d);
    while (!d.fresh.empty() && !d.silent) {
        const uint32_t a = d.fresh.front();
        if (toAsk(t, a, now) && d.asked.count(a) == 0) {
            Asked asked;
            asked.firstServer = d.options.rotate ? d.nextFirst % d.servers.size() : 0;
            asked.visit = d.plan.start(asked.firstServer, silent);
            Server& s = *d.servers[serverOf(d, asked)];
            if (!room(s) || !s.pace.mayAsk(now))
                return;
            ++d.nextFirst;
            Asked& kept = d.asked[a] = asked;
            countQuery(t, d, a, kept, now);
            s.toSend.push_back(a);
        }
        d.fresh.pop();
    }
}

void fillWindows(Table& t, Driver& d, Clock::time_point now)
{
    for (size_t i = 0; i < d.servers.size(); ++i)
        fillServer(t, d, i, now);
    fillFresh(t, d, now);
}

// The address is done with the name servers, with the name they gave or
// none; with the lock held.
void nameServersDone(Table& t, Driver& d, uint32_t address, const char* name)
{
    if (!running(t, address))
        return;
    if (name && nameFit(name, true))
        answer(t, address, 0, name, true);
    else
        runSteps(t, d, address, d.order.find('b') + 1);
}

// The address goes on to its next visit, first in its server's line; with
// none left it waits for a late answer until its deadline, or, where its
// servers refused or failed, is done with them.
void nextVisit(Table& t, Driver& d, uint32_t address, bool done, Clock::time_point now)
{
    auto at = d.asked.find(address);
    if (at == d.asked.end() || !running(t, address))
        return;
    Asked& a = at->second;
    d.servers[serverOf(d, a)]->flights.end(address);
    a.visit = d.plan.next(a.firstServer, a.visit, silentServers(d));
    a.visitAsked = false;
    if (a.visit < d.plan.visits())
        d.servers[serverOf(d, a)]->line.again(address, 1, now, Clock::duration::zero());
    else if (done)
        nameServersDone(t, d, address, nullptr);
}

// The server turned silent (or refused): the addresses at their visit to
// it go on to their next, while another server answers.
void turnSilent(Table& t, Driver& d, size_t index, bool refused, Clock::time_point now)
{
    Server& s = *d.servers[index];
    s.silent = true;
    const std::vector<bool> silent = silentServers(d);
    if (!refused && std::find(silent.begin(), silent.end(), false) == silent.end())
        return;
    std::vector<uint32_t> moving;
    for (const auto& [address, a] : d.asked)
        if (a.visit < d.plan.visits() && serverOf(d, a) == index && running(t, address))
            moving.push_back(address);
    for (uint32_t address : moving)
        nextVisit(t, d, address, refused, now);
}

// The visits whose time-out is over: a server with no answer since the
// visit's query went out is silent, and an address still at that visit
// goes on to its next.
void endVisits(Table& t, Driver& d, Clock::time_point now)
{
    while (!d.visitEnds.empty() && std::get<0>(d.visitEnds.top()) <= now) {
        const auto [at, address, visit, index] = d.visitEnds.top();
        d.visitEnds.pop();
        Server& s = *d.servers[index];
        if (s.lastAnswer < at - s.timeout && !s.silent)
            turnSilent(t, d, index, false, now);
        auto a = d.asked.find(address);
        if (a != d.asked.end() && a->second.visit == visit && running(t, address))
            nextVisit(t, d, address, false, now);
    }
}

// Whether a lost query of the address is asked of its server again: before
// the deadline, up to kMostAsks times.
bool askAgain(Table& t, Driver& d, uint32_t address, Clock::time_point now)
{
    auto at = d.asked.find(address);
    return at != d.asked.end() && toAsk(t, address, now) && ++at->second.again < kMostAsks;
}

// Counts the queries a server lost as such, and asks them of it again
// within their visit, the oldest first (those asked again before, when
// their wait is over): a query the server dropped is not one of the site's
// attempts, which end at the visit's time-out or a failure answered. Those
// a later one's answer showed lost count as lost for the pace at once;
// those past the retry time-out only when the channel gives them up
// unanswered (the answer may still come: a server slower than the time-out
// is not dropping).
void findLosses(Table& t, Driver& d, Server& s, Clock::time_point now)
{
    std::vector<bool> byOrder;
    const std::vector<Flights::Flight> lost =
        s.flights.lose(now, s.pace.retryAfter(), s.pace.reorderWindow(), &byOrder);
    for (size_t i = lost.size(); i-- > 0;) {
        const uint32_t a = lost[i].address;
        if (!byOrder[i]) {
            s.overdue.insert(lost[i].serial);
        } else {
            s.pace.lost(lost[i].serial);
            d.lostByOrder.insert(lost[i].serial);
        }
        if (!askAgain(t, d, a, now))
            continue;
        // Asked again more than once: each time after twice the wait of the
        // time before, so that a rate limit whose budget is spent for a
        // while does not take every query.
        s.line.again(a, d.asked[a].again, now, s.pace.retryAfter());
    }
    s.pace.afterLosses(d.serial, now);
}

void findLosses(Table& t, Driver& d, Clock::time_point now)
{
    for (auto& s : d.servers)
        findLosses(t, d, *s, now);
}

// An answer came from the server: it is not silent, and its pace counts it
// (a late one too, past the retry time-out: its time is the server's).
void heard(Driver& d, Server& s, const Flights::Flight& q, Clock::time_point now)
{
    d.lastAnswer = s.lastAnswer = now;
    d.silent = s.silent = false;
    s.overdue.erase(q.serial);
    s.pace.answered(q.serial, now, now - q.asked);
    s.flights.answeredAsked(q.asked);
    if (d.lostByOrder.erase(q.serial))
        s.pace.reordered();
}

// Takes the end of a query, with the lock held: the name when it came and
// is fit, else the steps after the name servers'. A query that c-ares
// gave up (after the wait for a name) counts as lost, the one that still
// counted in the window or one past the retry time-out. A server that
// answered that it could not passes the name to the next at once, as the
// site's resolver does. One that could not be asked does not count for
// the pace, and neither can those asked of it before: it refused or could
// not be reached, and the kernel keeps only the last refusal a socket got,
// so that c-ares may never hear of theirs; the server turns silent.
void settle(Table& t, Driver& d, size_t index, const Flights::Flight& q, QueryEnd end,
            const char* name)
{
    const auto now = Clock::now();
    Server& s = *d.servers[index];
    switch (end) {
    case QueryEnd::Failed: {
        s.overdue.erase(q.serial);
        s.pace.refund();
        std::vector<Flights::Flight> before = s.flights.takeBefore(q.serial);
        for (size_t n = before.size(); n > 0; --n)
            s.pace.refund();
        if (!s.silent) {
            turnSilent(t, d, index, true, now);
            return;
        }
        before.push_back(q);
        for (const Flights::Flight& f : before)
            if (d.asked.count(f.address) && serverOf(d, d.asked[f.address]) == index)
                nextVisit(t, d, f.address, true, now);
        return;
    }
    case QueryEnd::TimedOut:
        wentUnanswered(t, d, q.address);
        if (s.flights.counts(q.address, q.serial) || s.overdue.erase(q.serial)) {
            if (s.flights.counts(q.address, q.serial))
                s.flights.end(q.address);
            s.pace.lost(q.serial);
            s.pace.afterLosses(d.serial, now);
        }
        return;
    case QueryEnd::ServerFailed:
        heard(d, s, q, now);
        if (s.flights.counts(q.address, q.serial))
            nextVisit(t, d, q.address, true, now);
        return;
    case QueryEnd::Answered:
        heard(d, s, q, now);
        break;
    case QueryEnd::Cancelled:
        return;
    }
    // Whichever of its queries ended so, the address is done with the
    // name servers.
    for (auto& server : d.servers)
        server->flights.end(q.address);
    nameServersDone(t, d, q.address, name);
}

void askServers(Driver& d);

// The end of a query; the room it leaves goes to the next queries at once,
// while c-ares reads the answers that follow. A query that ends while
// askServers sends (c-ares ends one at once when its datagram cannot go
// out) only leaves its room to that loop: nothing a name server does
// makes these calls nest deeper.
void ended(void* arg, int status, int, unsigned char* answer, int length)
{
    std::unique_ptr<Query> q(static_cast<Query*>(arg));
    const QueryEnd end = queryEnd(status);
    if (end == QueryEnd::Cancelled)
        return;
    Driver& d = *q->driver;
    --d.servers[q->server]->pending;
    std::string name;
    const bool named = answerName(status, answer, length, q->flight.address, &name);
    Table& t = *d.table;
    {
        std::lock_guard<std::mutex> held(t.lock);
        settle(t, d, q->server, q->flight, end, named ? name.c_str() : nullptr);
        const auto now = Clock::now();
        findLosses(t, d, now);
        fillWindows(t, d, now);
    }
    if (!d.sending)
        askServers(d);
}

// Sends the queries of the addresses taken for the windows, until none is
// left (those of the room that queries ending meanwhile leave too).
void askServers(Driver& d)
{
    d.sending = true;
    for (bool any = true; any;) {
        any = false;
        for (size_t i = 0; i < d.servers.size(); ++i) {
            Server& s = *d.servers[i];
            while (!s.toSend.empty()) {
                any = true;
                const uint32_t a = s.toSend.front();
                s.toSend.pop_front();
                const Flights::Flight f{a, ++d.serial, Clock::now()};
                s.flights.asked(a, f.serial, f.asked);
                ++s.pending;
                ares_query(s.channel, reverseQueryName(a).c_str(), ns_c_in, ns_t_ptr, ended,
                           new Query{&d, i, f});
            }
        }
    }
    d.sending = false;
}

// Gives up the lookups past their deadline, waited for or not.
void giveUpLate(Table& t, Driver& d, Clock::time_point now)
{
    while (!d.deadlines.empty() && d.deadlines.top().first <= now) {
        const uint32_t a = d.deadlines.top().second;
        d.deadlines.pop();
        Entry& e = t.entries[a];
        if (e.state != Lookup::Running || e.deadline > now)
            continue;
        finish(t, e, Lookup::GivenUp);
        for (auto& server : d.servers)
            server->flights.end(a);
        wentUnanswered(t, d, a);
    }
}

// Waits until a socket is ready, the given time or a wake-up, and lets the
// resolver read and send. The time is kept to the microsecond: the pace's
// turns come a millisecond apart or less.
void waitForAnswers(Driver& d, int wake, Clock::time_point until)
{
    std::vector<pollfd> fds{{wake, POLLIN, 0}};
    fds.insert(fds.end(), d.sockets.begin(), d.sockets.end());
    const std::vector<size_t> owners = d.socketServer;
    timespec left{};
    if (until != Clock::time_point::max()) {
        const auto us = std::chrono::ceil<std::chrono::microseconds>(until - Clock::now()).count();
        const long long bounded = std::clamp<long long>(us, 0, 3600LL * 1000000);
        left = {time_t(bounded / 1000000), long(bounded % 1000000) * 1000};
    }
    if (ppoll(fds.data(), fds.size(), until == Clock::time_point::max() ? nullptr : &left,
              nullptr) > 0 &&
        (fds[0].revents & POLLIN)) {
        uint64_t count;
        (void)!read(wake, &count, sizeof count);
    }
    for (size_t i = 1; i < fds.size(); ++i) {
        const short r = fds[i].revents;
        if (r == 0)
            continue;
        ares_process_fd(d.servers[owners[i - 1]]->channel,
                        (r & (POLLIN | POLLERR | POLLHUP)) ? fds[i].fd : ARES_SOCKET_BAD,
                        (r & POLLOUT) ? fds[i].fd : ARES_SOCKET_BAD);
    }
    for (auto& server : d.servers)
        ares_process_fd(server->channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
}

// The table's lookups turn to threads over the system's blocking lookup,
// each waited for from now.
void turnToThreads(Table& t, const std::shared_ptr<Table>& self)
{
    const auto until = Clock::now() + t.wait;
    for (auto& [address, e] : t.entries)
        if (e.state == Lookup::Queued)
            e.deadline = std::min(e.deadline, until);
    t.source.order.clear();
    t.source.lookup = systemLookup;
    startWorkers(t, self);
}

// Ends the thread's part: with the lock held.
void stopDriving(Table& t, int wake)
{
    t.driving = false;
    t.driverWake = -1;
    close(wake);
}

// When to look again: at the next deadline or end of a visit, when the
// oldest query of a server counts as lost, or when a server's pace lets
// its next query go.
Clock::time_point nextLook(Driver& d, Clock::time_point now)
{
    Clock::time_point at = d.deadlines.empty() ? Clock::time_point::max() : d.deadlines.top().first;
    if (!d.visitEnds.empty())
        at = std::min(at, std::get<0>(d.visitEnds.top()));
    const bool fresh = !d.fresh.empty() && !d.silent;
    for (auto& server : d.servers) {
        Server& s = *server;
        at = std::min(at, s.flights.nextLoss(s.pace.retryAfter()));
        at = std::min(at, s.line.nextDue());
        if ((!s.line.empty() || fresh) && room(s))
            at = std::min(at, s.pace.nextTurn(now));
    }
    return at;
}

// What the thread does next, with the lock held: takes the queued
// addresses and answers what the hosts file can, gives up the lookups past
// their deadline, ends the visits whose time-out is over, finds the lost
// queries, and takes the addresses to ask the name servers now (toSend);
// false when no lookup is left, and the thread's part ends.
bool plan(Table& t, Driver& d, int wake)
{
    std::vector<uint32_t> taken;
    uint32_t a;
    while (takeNext(t, &a)) {
        taken.push_back(a);
        d.deadlines.emplace(t.entries[a].deadline, a);
    }
    if (!taken.empty() && t.source.afterTaking)
        t.source.afterTaking();
    for (uint32_t address : taken)
        runSteps(t, d, address, 0);
    const auto now = Clock::now();
    giveUpLate(t, d, now);
    if (t.open == 0) {
        // What is still asked of the name servers ends with the channels.
        stopDriving(t, wake);
        return false;
    }
    endVisits(t, d, now);
    findLosses(t, d, now);
    for (auto& server : d.servers)
        server->line.due(now);
    fillWindows(t, d, now);
    return true;
}

void drive(const std::shared_ptr<Table>& t)
{
    Driver d;
    int wake;
    std::string hostsFile;
    {
        std::lock_guard<std::mutex> held(t->lock);
        d.order = t->source.order;
        hostsFile = t->source.hostsFile;
        d.serverList = t->source.servers;
        wake = t->driverWake;
        d.options = t->options;
        d.waitGiven = t->waitGiven;
        d.givenWait = t->wait;
    }
    d.table = t;
    if (!openDriver(d, hostsFile)) {
        std::lock_guard<std::mutex> held(t->lock);
        stopDriving(*t, wake);
        turnToThreads(*t, t);
        return;
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> held(t->lock);
            if (!plan(*t, d, wake))
                return;
        }
        askServers(d);
        // Queries that failed as they went out may have ended every lookup.
        {
            std::lock_guard<std::mutex> held(t->lock);
            if (t->open == 0)
                continue;
        }
        // The driver's own state is the thread's alone.
        waitForAnswers(d, wake, nextLook(d, Clock::now()));
    }
}

}  // namespace

void startDriver(Table& t, const std::shared_ptr<Table>& self)
{
    if (t.driving) {
        uint64_t one = 1;
        (void)!write(t.driverWake, &one, sizeof one);
        return;
    }
    if (t.queue.empty())
        return;
    t.driverWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (t.driverWake >= 0) {
        t.driving = true;
        if (startThread(drive, self, kDriverStack))
            return;
        stopDriving(t, t.driverWake);
    }
    turnToThreads(t, self);
}

}  // namespace host_names
