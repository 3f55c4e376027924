// Host-name lookups on the c-ares resolver where the system takes names
// from the hosts file and DNS alone, all on one thread: the hosts file is
// read once when the thread starts and answers from memory; the queries to
// the name servers go out a window at a time (host_names_pace.h), and one
// not answered within the retry time-out is asked again, each lookup until
// its deadline. The thread ends when no lookup is left.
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
#include <utility>
#include <vector>

#include "model/host_names.h"
#include "model/host_names_file.h"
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

struct Driver;

// A query to the name servers: the address, its serial (the how-manyth
// query asked) and when it was asked.
struct Query {
    Driver* driver;
    uint32_t address;
    uint64_t serial;
    Clock::time_point asked;
};

using Due = std::pair<Clock::time_point, uint32_t>;

// The resolver's state on its thread: the names of the hosts file, and a
// channel for the name servers, whose sockets the thread polls.
struct Driver {
    std::shared_ptr<Table> table;
    std::string order;
    HostsNames hostsNames;
    ares_channel servers = nullptr;
    std::vector<pollfd> sockets;
    QueryPace pace;
    uint64_t serial = 0;           // of the last query asked
    std::deque<uint32_t> waiting;  // to ask the name servers; those asked again first
    // The query of each address that counts in the window, and those
    // queries in the order asked (answered ones are passed over there).
    std::unordered_map<uint32_t, Query> flights;
    std::deque<Query> asked;
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> deadlines;
    // When the window last grew without an answer (or the first query).
    Clock::time_point grown;
    // Addresses taken for the window and not sent yet: askServers sends
    // them in a loop, which also sends those taken for the room of queries
    // that end while it sends.
    std::deque<uint32_t> toSend;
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

bool openServers(Driver& d)
{
    static std::once_flag initialised;
    static int initStatus = ARES_SUCCESS;
    std::call_once(initialised, [] { initStatus = ares_library_init(ARES_LIB_INIT_ALL); });
    if (initStatus != ARES_SUCCESS)
        return false;
    ares_options options{};
    options.lookups = const_cast<char*>("b");
    options.sock_state_cb = socketState;
    options.sock_state_cb_data = &d;
    options.socket_receive_buffer_size = kReceiveBuffer;
    // An answer marked truncated (or longer than a datagram) is taken as it
    // came, never asked again over TCP: c-ares 1.18 ends every lookup under
    // way with a name server whose TCP connection fails, so that one such
    // answer would cost a list all its names.
    options.flags = ARES_FLAG_IGNTC;
    // Each query is sent once to each name server: a lost one is asked
    // again here, well within the wait for its name, where the resolver's
    // own time-out would come after it.
    options.timeout = int(kHostNameWait.count());
    options.tries = 1;
    const int mask = ARES_OPT_LOOKUPS | ARES_OPT_SOCK_STATE_CB | ARES_OPT_SOCK_RCVBUF |
                     ARES_OPT_FLAGS | ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES;
    return ares_init_options(&d.servers, &options, mask) == ARES_SUCCESS;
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
// hosts file answers at once; the name servers' step waits for room in
// the window.
void runSteps(Table& t, Driver& d, uint32_t address, size_t step)
{
    for (; step < d.order.size(); ++step) {
        if (d.order[step] == 'b') {
            d.waiting.push_back(address);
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

// Whether the window waits to grow with time: full, with queries waiting,
// and no query lost yet.
bool silenceCounts(const Driver& d)
{
    return !d.pace.cut() && !d.waiting.empty() && d.flights.size() >= d.pace.window();
}

// Takes the addresses the window has room for (grown when it stayed full
// for a while before any loss) into toSend.
void fillWindow(Table& t, Driver& d, Clock::time_point now)
{
    if (silenceCounts(d) && now - d.grown >= QueryPace::kSilence) {
        d.pace.silent();
        d.grown = now;
    }
    while (d.flights.size() + d.toSend.size() < d.pace.window() &&
           d.pending + d.toSend.size() < kMostPending && !d.waiting.empty()) {
        const uint32_t a = d.waiting.front();
        d.waiting.pop_front();
        auto entry = t.entries.find(a);
        if (entry != t.entries.end() && entry->second.state == Lookup::Running &&
            d.flights.count(a) == 0)
            d.toSend.push_back(a);
    }
}

// Takes the end of a query, with the lock held: the name when it came and
// is fit, else the steps after the name servers'. A query that c-ares
// gave up counts as lost.
void settle(Table& t, Driver& d, const Query& q, int status, const struct hostent* host)
{
    auto flight = d.flights.find(q.address);
    const bool counted = flight != d.flights.end() && flight->second.serial == q.serial;
    auto entry = t.entries.find(q.address);
    const bool running = entry != t.entries.end() && entry->second.state == Lookup::Running;
    if (status == ARES_ETIMEOUT) {
        if (counted) {
            d.flights.erase(flight);
            d.pace.lost(q.serial, d.serial);
            if (running)
                d.waiting.push_front(q.address);
        }
        return;
    }
    d.pace.answered(Clock::now() - q.asked);
    // Whichever of its queries answered, the address is done with the
    // name servers.
    if (flight != d.flights.end())
        d.flights.erase(flight);
    if (!running)
        return;
    const char* name = status == ARES_SUCCESS && host && host->h_name ? host->h_name : nullptr;
    if (name && nameFit(name, true))
        answer(t, q.address, 0, name, true);
    else
        runSteps(t, d, q.address, d.order.find('b') + 1);
}

void askServers(Driver& d);

// The end of a query; the window's room goes to the next queries at once,
// while c-ares reads the answers that follow. A query that ends while
// askServers sends (c-ares ends one at once when its datagram cannot go
// out) only leaves its room to that loop: nothing a name server does
// makes these calls nest deeper.
void ended(void* arg, int status, int, struct hostent* host)
{
    std::unique_ptr<Query> q(static_cast<Query*>(arg));
    Driver& d = *q->driver;
    --d.pending;
    if (status == ARES_ECANCELLED || status == ARES_EDESTRUCTION)
        return;
    Table& t = *d.table;
    {
        std::lock_guard<std::mutex> held(t.lock);
        settle(t, d, *q, status, host);
        fillWindow(t, d, Clock::now());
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
        const uint32_t a = d.toSend.front();
        d.toSend.pop_front();
        const Query q{&d, a, ++d.serial, Clock::now()};
        if (q.serial == 1)
            d.grown = q.asked;
        d.flights[a] = q;
        d.asked.push_back(q);
        ++d.pending;
        ares_gethostbyaddr(d.servers, &a, sizeof a, AF_INET, ended, new Query(q));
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
        if (e.state == Lookup::Running)
            finish(t, e, Lookup::GivenUp);
        d.flights.erase(a);
    }
}

// Counts the queries unanswered for longer than the retry time-out as
// lost, and puts their addresses first in line to be asked again.
void loseUnanswered(Driver& d, Clock::time_point now)
{
    const auto retry = d.pace.retryAfter();
    std::vector<uint32_t> again;
    while (!d.asked.empty()) {
        const Query& q = d.asked.front();
        auto flight = d.flights.find(q.address);
        if (flight != d.flights.end() && flight->second.serial == q.serial) {
            if (now - q.asked < retry)
                break;
            d.pace.lost(q.serial, d.serial);
            d.flights.erase(flight);
            again.push_back(q.address);
        }
        d.asked.pop_front();
    }
    d.waiting.insert(d.waiting.begin(), again.begin(), again.end());
}

int millisecondsUntil(Clock::time_point when)
{
    auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 60 * 60 * 1000));
}

// Waits until a socket is ready, the given time or a wake-up, and lets the
// resolver read and send.
void waitForAnswers(Driver& d, int wake, Clock::time_point until)
{
    std::vector<pollfd> fds{{wake, POLLIN, 0}};
    fds.insert(fds.end(), d.sockets.begin(), d.sockets.end());
    const int ms = until == Clock::time_point::max() ? -1 : millisecondsUntil(until);
    if (poll(fds.data(), fds.size(), ms) > 0 && (fds[0].revents & POLLIN)) {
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

// The table's lookups turn to threads over the system's blocking lookup.
void turnToThreads(Table& t, const std::shared_ptr<Table>& self)
{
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
// as lost, or when silence grows the window.
Clock::time_point nextLook(const Driver& d)
{
    Clock::time_point at = d.deadlines.empty() ? Clock::time_point::max() : d.deadlines.top().first;
    if (!d.asked.empty())
        at = std::min(at, d.asked.front().asked + d.pace.retryAfter());
    if (silenceCounts(d))
        at = std::min(at, d.grown + QueryPace::kSilence);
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
    loseUnanswered(d, now);
    fillWindow(t, d, now);
    return true;
}

void drive(const std::shared_ptr<Table>& t)
{
    Driver d;
    d.table = t;
    int wake;
    std::string hostsFile;
    {
        std::lock_guard<std::mutex> held(t->lock);
        d.order = t->source.order;
        hostsFile = t->source.hostsFile;
        wake = t->driverWake;
    }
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
        waitForAnswers(d, wake, nextLook(d));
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
