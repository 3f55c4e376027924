// Host-name lookups on the c-ares resolver where the system takes names
// from the hosts file and DNS alone, all on one thread: the hosts file is
// read once when the thread starts and answers from memory; the queries to
// the name servers go out at the pace their answers allow
// (host_names_pace.h), and one found lost (host_names_flights.h) is asked
// again first, each lookup until its deadline: the wait for a name after
// its first query went out, within the bound of its list. Where a query
// goes unanswered for that wait with no answer at all meanwhile, the name
// servers are silent: the lookups whose queries have not gone out yet end
// unnamed there. The thread ends when no lookup is left.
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
#include "model/host_names_table.h"

namespace host_names {

namespace {

constexpr size_t kDriverStack = 256 * 1024;
// Asked of the kernel for a socket's answers (it allows up to its
// net.core.rmem_max), so that the answers of a window that come at once
// wait for the thread instead of being dropped.
constexpr int kReceiveBuffer = 1 << 20;
// Queries c-ares holds at most: those of the window and those counted as
// lost, which it keeps until their answer or its time-out. Each needs an
// id of its own among 65,536 (c-ares 1.18 looks for a free one for ever).
constexpr size_t kMostPending = 32768;
// Queries of an address at most: those asked again because later ones
// were answered (the server dropped it, as one past its rate limit's
// budget does while the budget lasts) count towards this, those asked
// again after a time-out towards resolv.conf's attempts as well.
constexpr int kMostAsks = 8;

struct Driver;

// A query handed to c-ares, for its end.
struct Query {
    Driver* driver;
    Flights::Flight flight;
};

using Due = std::pair<Clock::time_point, uint32_t>;

// The resolver's state on its thread: the names of the hosts file, and a
// channel for the name servers, whose sockets the thread polls.
// An address's queries: when the first was taken to go out, how many, and
// how many of them went unanswered for the retry time-out.
struct Asked {
    Clock::time_point first;
    int times;
    int late;
};

struct Driver {
    Driver(Clock::duration wait, int attempts) : wait(wait), attempts(attempts), pace(wait) {}

    std::shared_ptr<Table> table;
    std::string order;
    HostsNames hostsNames;
    std::string serverList;  // instead of resolv.conf's (Source::servers)
    ares_channel servers = nullptr;
    std::vector<pollfd> sockets;
    Clock::duration wait;  // for a name, from its first query
    int attempts;          // queries of an address at most
    QueryPace pace;
    Flights flights;
    uint64_t serial = 0;           // of the last query asked
    AskLine line;  // to ask the name servers; those asked again first
    // Addresses taken for the window and not sent yet: askServers sends
    // them in a loop, which also sends those taken for the room of queries
    // that end while it sends.
    std::deque<uint32_t> toSend;
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> deadlines;
    std::unordered_map<uint32_t, Asked> asked;
    // Queries counted lost by a later one's answer, until theirs comes.
    std::unordered_set<uint64_t> lostByOrder;
    Clock::time_point lastAnswer = Clock::time_point::min();
    // A query went its whole wait with no answer to any query meanwhile:
    // the addresses not asked yet are not asked, until an answer comes.
    bool silent = false;
    bool sending = false;  // in askServers
    size_t pending = 0;    // queries c-ares holds

    ~Driver()
    {
        if (servers)
            ares_destroy(servers);
    }
};

void socketState(void* data, ares_socket_t fd, int readable, int writable)
{
    auto& sockets = static_cast<Driver*>(data)->sockets;
    auto at = std::find_if(sockets.begin(), sockets.end(),
                           [fd](const pollfd& p) { return p.fd == fd; });
    if (!readable && !writable) {
        if (at != sockets.end())
            sockets.erase(at);
        return;
    }
    if (at == sockets.end())
        at = sockets.insert(sockets.end(), pollfd{fd, 0, 0});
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

bool openServers(Driver& d)
{
    if (!aresReady())
        return false;
    ares_options options{};
    options.sock_state_cb = socketState;
    options.sock_state_cb_data = &d;
    options.socket_receive_buffer_size = kReceiveBuffer;
    // An answer marked truncated (or longer than a datagram) is taken as it
    // came, never asked again over TCP: c-ares 1.18 ends every lookup under
    // way with a name server whose TCP connection fails, so that one such
    // answer would cost a list all its names.
    options.flags = ARES_FLAG_IGNTC;
    // Each query is sent once to each name server, and c-ares holds it
    // for the wait for a name: a lost one is asked again here, as soon as
    // the loss is seen.
    options.timeout = int(std::chrono::duration_cast<std::chrono::milliseconds>(d.wait).count());
    options.tries = 1;
    const int mask = ARES_OPT_SOCK_STATE_CB | ARES_OPT_SOCK_RCVBUF | ARES_OPT_FLAGS |
                     ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES;
    if (ares_init_options(&d.servers, &options, mask) != ARES_SUCCESS)
        return false;
    return d.serverList.empty() ||
           ares_set_servers_ports_csv(d.servers, d.serverList.c_str()) == ARES_SUCCESS;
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
            d.line.add(address);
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

// A query of the address is about to go out; with the first, its lookup
// waits for the name from now on, within its list's bound.
void countQuery(Table& t, Driver& d, uint32_t address, Clock::time_point now)
{
    auto [at, first] = d.asked.try_emplace(address, Asked{now, 0, 0});
    ++at->second.times;
    if (!first)
        return;
    Entry& e = t.entries[address];
    if (now + d.wait < e.deadline) {
        e.deadline = now + d.wait;
        d.deadlines.emplace(e.deadline, address);
    }
}

// The name servers went silent: the lookups not asked of them yet end
// unnamed; with the lock held.
void giveUpUnasked(Table& t, Driver& d)
{
    for (uint32_t a : d.line.waiting()) {
        Entry& e = t.entries[a];
        if (e.state == Lookup::Running && d.asked.count(a) == 0)
            finish(t, e, Lookup::GivenUp);
    }
}

// A query of the address went its whole wait: with no answer to any query
// since the address was first asked, the name servers are silent.
void wentUnanswered(Table& t, Driver& d, uint32_t address)
{
    auto sent = d.asked.find(address);
    if (sent != d.asked.end() && d.lastAnswer < sent->second.first && !d.silent) {
        d.silent = true;
        giveUpUnasked(t, d);
    }
}

// Takes the addresses the window and the pace have room for into toSend.
void fillWindow(Table& t, Driver& d, Clock::time_point now)
{
    while (d.flights.size() + d.toSend.size() < d.pace.window() &&
           d.pending + d.toSend.size() < kMostPending && !d.line.empty()) {
        const uint32_t a = d.line.front();
        if (toAsk(t, a, now) && !d.flights.under(a) && !(d.silent && d.asked.count(a) == 0)) {
            if (!d.pace.mayAsk(now))
                return;
            countQuery(t, d, a, now);
            d.toSend.push_back(a);
        }
        d.line.pop();
    }
}

// Whether a lost query of the address is asked again: before its deadline,
// after a time-out as many times as the site's resolver would ask, after
// later answers up to kMostAsks.
bool askAgain(Table& t, Driver& d, uint32_t address, bool late, Clock::time_point now)
{
    auto at = d.asked.find(address);
    if (at == d.asked.end())
        return toAsk(t, address, now);
    Asked& a = at->second;
    a.late += late ? 1 : 0;
    return toAsk(t, address, now) && a.times < kMostAsks && a.late < d.attempts;
}

// Counts the queries found lost as such, and puts their addresses first in
// line to be asked again, the oldest first (those asked again before, when
// their wait is over).
void findLosses(Table& t, Driver& d, Clock::time_point now)
{
    std::vector<bool> byOrder;
    const std::vector<Flights::Flight> lost =
        d.flights.lose(now, d.pace.retryAfter(), d.pace.reorderWindow(), &byOrder);
    for (size_t i = lost.size(); i-- > 0;) {
        const uint32_t a = lost[i].address;
        d.pace.lost(lost[i].serial);
        if (byOrder[i])
            d.lostByOrder.insert(lost[i].serial);
        if (!askAgain(t, d, a, !byOrder[i], now))
            continue;
        // Asked again more than once: each time after twice the wait of the
        // time before, so that a rate limit whose budget is spent for a
        // while does not take every query.
        d.line.again(a, d.asked.count(a) ? d.asked[a].times : 1, now, d.pace.retryAfter());
    }
    d.pace.afterLosses(d.serial, now);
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

// Takes the end of a query, with the lock held: the name when it came and
// is fit, else the steps after the name servers'. A query that c-ares
// gave up (after the wait for a name, when its lookup's deadline has
// passed) counts as lost. One that could not be asked does not count for
// the pace, and neither can those asked before it: their name servers
// refused or could not be reached, and the kernel keeps only the last
// refusal a socket got, so that c-ares may never hear of theirs.
void settle(Table& t, Driver& d, const Flights::Flight& q, QueryEnd end, const char* name)
{
    const auto now = Clock::now();
    if (end == QueryEnd::Failed) {
        d.pace.refund();
        for (const Flights::Flight& before : d.flights.takeBefore(q.serial)) {
            d.pace.refund();
            nameServersDone(t, d, before.address, nullptr);
        }
    }
    if (end == QueryEnd::TimedOut) {
        wentUnanswered(t, d, q.address);
        if (d.flights.counts(q.address, q.serial)) {
            d.flights.end(q.address);
            d.pace.lost(q.serial);
            d.pace.afterLosses(d.serial, now);
        }
        return;
    }
    if (end == QueryEnd::Answered) {
        d.lastAnswer = now;
        d.silent = false;
        d.pace.answered(q.serial, now, now - q.asked);
        d.flights.answeredAsked(q.asked);
        if (d.lostByOrder.erase(q.serial))
            d.pace.reordered();
    }
    // Whichever of its queries ended so, the address is done with the
    // name servers.
    d.flights.end(q.address);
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
    Driver& d = *q->driver;
    --d.pending;
    const QueryEnd end = queryEnd(status);
    if (end == QueryEnd::Cancelled)
        return;
    std::string name;
    const bool named = answerName(status, answer, length, q->flight.address, &name);
    Table& t = *d.table;
    {
        std::lock_guard<std::mutex> held(t.lock);
        settle(t, d, q->flight, end, named ? name.c_str() : nullptr);
        const auto now = Clock::now();
        findLosses(t, d, now);
        fillWindow(t, d, now);
    }
    if (!d.sending)
        askServers(d);
}

// Sends the queries of the addresses taken for the window, until none is
// left (those of the room that queries ending meanwhile leave too).
void askServers(Driver& d)
{
    d.sending = true;
    while (!d.toSend.empty()) {
        uint32_t a = d.toSend.front();
        d.toSend.pop_front();
        const Flights::Flight f{a, ++d.serial, Clock::now()};
        d.flights.asked(a, f.serial, f.asked);
        ++d.pending;
        ares_query(d.servers, reverseQueryName(a).c_str(), ns_c_in, ns_t_ptr, ended,
                   new Query{&d, f});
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
        d.flights.end(a);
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
    if (!d.servers)
        return;
    for (size_t i = 1; i < fds.size(); ++i) {
        const short r = fds[i].revents;
        if (r == 0)
            continue;
        ares_process_fd(d.servers, (r & (POLLIN | POLLERR | POLLHUP)) ? fds[i].fd : ARES_SOCKET_BAD,
                        (r & POLLOUT) ? fds[i].fd : ARES_SOCKET_BAD);
    }
    ares_process_fd(d.servers, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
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

// When to look again: at the next deadline, when the oldest query counts
// as lost, or when the pace lets the next query go.
Clock::time_point nextLook(Driver& d, Clock::time_point now)
{
    Clock::time_point at = d.deadlines.empty() ? Clock::time_point::max() : d.deadlines.top().first;
    at = std::min(at, d.flights.nextLoss(d.pace.retryAfter()));
    at = std::min(at, d.line.nextDue());
    if (!d.line.empty() && d.flights.size() < d.pace.window() && d.pending < kMostPending)
        at = std::min(at, d.pace.nextTurn(now));
    return at;
}

// What the thread does next, with the lock held: takes the queued
// addresses and answers what the hosts file can, gives up the lookups past
// their deadline, finds the lost queries, and takes the addresses to ask
// the name servers now (toSend); false when no lookup is left, and the
// thread's part ends.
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
        // What is still asked of the name servers ends with the channel.
        stopDriving(t, wake);
        return false;
    }
    findLosses(t, d, now);
    d.line.due(now);
    fillWindow(t, d, now);
    return true;
}

void drive(const std::shared_ptr<Table>& t)
{
    int wake, attempts;
    std::string hostsFile, order, serverList;
    Clock::duration wait;
    {
        std::lock_guard<std::mutex> held(t->lock);
        order = t->source.order;
        hostsFile = t->source.hostsFile;
        serverList = t->source.servers;
        wake = t->driverWake;
        wait = t->wait;
        attempts = t->attempts;
    }
    Driver d(wait, attempts);
    d.table = t;
    d.order = order;
    d.serverList = serverList;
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
