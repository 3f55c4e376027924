// Host-name lookups on the c-ares resolver where the system takes names
// from the hosts file and DNS alone: every address asked for goes out at
// once, all of them on one thread that runs the resolver's sockets, each
// lookup given up at its deadline. The thread ends when no lookup is left.
#include <ares.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <utility>
#include <vector>

#include "model/host_names_table.h"

namespace host_names {

namespace {

constexpr size_t kDriverStack = 256 * 1024;
// Asked of the kernel for a socket's answers (it allows up to its
// net.core.rmem_max), so that the answers to a long list that come at
// once wait for the thread instead of being dropped.
constexpr int kReceiveBuffer = 1 << 20;

struct Driver;

// One step of a lookup: the address and its source in the order.
struct Query {
    Driver* driver;
    uint32_t address;
    size_t step;
};

using Due = std::pair<Clock::time_point, uint32_t>;

// The resolver's state on its thread: a channel for the hosts file (whose
// lookups end inside the call) and one for the name servers, whose
// sockets the thread polls.
struct Driver {
    std::shared_ptr<Table> table;
    std::string order;
    ares_channel files = nullptr;
    ares_channel servers = nullptr;
    std::vector<pollfd> sockets;
    size_t pending = 0;  // lookups asked of the name servers, not ended
    std::vector<std::pair<uint32_t, size_t>> next;  // steps to ask
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> deadlines;

    ~Driver()
    {
        if (files)
            ares_destroy(files);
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

bool openChannel(ares_channel* channel, const char* lookups, Driver* d)
{
    static std::once_flag initialised;
    static int initStatus = ARES_SUCCESS;
    std::call_once(initialised, [] { initStatus = ares_library_init(ARES_LIB_INIT_ALL); });
    if (initStatus != ARES_SUCCESS)
        return false;
    ares_options options{};
    int mask = ARES_OPT_LOOKUPS;
    options.lookups = const_cast<char*>(lookups);
    if (lookups[0] == 'b') {
        options.sock_state_cb = socketState;
        options.sock_state_cb_data = d;
        options.socket_receive_buffer_size = kReceiveBuffer;
        // An answer marked truncated (or longer than a datagram) is taken as
        // it came, never asked again over TCP: c-ares 1.18 ends every lookup
        // under way with a name server whose TCP connection fails, so that
        // one such answer would cost a list all its names.
        options.flags = ARES_FLAG_IGNTC;
        mask |= ARES_OPT_SOCK_STATE_CB | ARES_OPT_SOCK_RCVBUF | ARES_OPT_FLAGS;
    }
    return ares_init_options(channel, &options, mask) == ARES_SUCCESS;
}

bool openDriver(Driver& d)
{
    if (d.order.find('f') != std::string::npos && !openChannel(&d.files, "f", &d))
        return false;
    return d.order.find('b') == std::string::npos || openChannel(&d.servers, "b", &d);
}

// The end of a step: the name when it came and is fit, else the next
// step, or none after the last.
void ended(void* arg, int status, int, struct hostent* host)
{
    std::unique_ptr<Query> q(static_cast<Query*>(arg));
    Driver& d = *q->driver;
    const bool fromNameServer = d.order[q->step] == 'b';
    if (fromNameServer)
        --d.pending;
    if (status == ARES_ECANCELLED || status == ARES_EDESTRUCTION)
        return;
    const char* name = status == ARES_SUCCESS && host && host->h_name ? host->h_name : nullptr;
    Table& t = *d.table;
    std::lock_guard<std::mutex> held(t.lock);
    if (t.entries[q->address].state != Lookup::Running)
        return;
    if (name && nameFit(name, fromNameServer))
        answer(t, q->address, 0, name, fromNameServer);
    else if (q->step + 1 < d.order.size())
        d.next.emplace_back(q->address, q->step + 1);
    else
        answer(t, q->address, -1, "", fromNameServer);
}

void askStep(Driver& d, uint32_t address, size_t step)
{
    const bool fromNameServer = d.order[step] == 'b';
    if (fromNameServer)
        ++d.pending;
    ares_gethostbyaddr(fromNameServer ? d.servers : d.files, &address, sizeof address, AF_INET,
                       ended, new Query{&d, address, step});
}

// Asks the first step of each address, and the steps that follow those
// that ended (a hosts file's ends inside the call).
void askAll(Driver& d, std::vector<uint32_t>* addresses)
{
    for (uint32_t a : *addresses)
        askStep(d, a, 0);
    addresses->clear();
    while (!d.next.empty()) {
        std::vector<std::pair<uint32_t, size_t>> steps;
        steps.swap(d.next);
        for (const auto& [address, step] : steps)
            askStep(d, address, step);
    }
}

int millisecondsUntil(Clock::time_point when)
{
    auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 60 * 60 * 1000));
}

// Waits until a socket is ready, the resolver's next time-out, the next
// deadline or a wake-up, and lets the resolver read and send.
void waitForAnswers(Driver& d, int wake, Clock::time_point due)
{
    std::vector<pollfd> fds{{wake, POLLIN, 0}};
    fds.insert(fds.end(), d.sockets.begin(), d.sockets.end());
    timeval tv;
    int ms = -1;
    if (ares_timeout(d.servers, nullptr, &tv))
        ms = int(tv.tv_sec * 1000 + (tv.tv_usec + 999) / 1000);
    if (due != Clock::time_point::max())
        ms = ms < 0 ? millisecondsUntil(due) : std::min(ms, millisecondsUntil(due));
    if (poll(fds.data(), fds.size(), ms) > 0 && (fds[0].revents & POLLIN)) {
        uint64_t count;
        (void)!read(wake, &count, sizeof count);
    }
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

enum class Step { Ask, Cancel, Stop };

// What the thread does next, with the lock held: takes the queued
// addresses, gives up the lookups past their deadline (waited for or not),
// cancels what nobody heeds any more, or ends its part when nothing is
// left. due: the next deadline, if any.
Step plan(Table& t, Driver& d, int wake, std::vector<uint32_t>* asked, Due* due)
{
    uint32_t a;
    while (takeNext(t, &a)) {
        asked->push_back(a);
        d.deadlines.emplace(t.entries[a].deadline, a);
    }
    const auto now = Clock::now();
    while (!d.deadlines.empty() && d.deadlines.top().first <= now) {
        Entry& e = t.entries[d.deadlines.top().second];
        if (e.state == Lookup::Running)
            finish(t, e, Lookup::GivenUp);
        d.deadlines.pop();
    }
    if (t.open == 0)
        d.next.clear();
    if (asked->empty() && d.next.empty() && d.pending == 0) {
        stopDriving(t, wake);
        return Step::Stop;
    }
    *due = d.deadlines.empty() ? Due{Clock::time_point::max(), 0} : d.deadlines.top();
    return t.open == 0 ? Step::Cancel : Step::Ask;
}

void drive(const std::shared_ptr<Table>& t)
{
    Driver d;
    d.table = t;
    int wake;
    {
        std::lock_guard<std::mutex> held(t->lock);
        d.order = t->source.order;
        wake = t->driverWake;
    }
    if (!openDriver(d)) {
        std::lock_guard<std::mutex> held(t->lock);
        stopDriving(*t, wake);
        turnToThreads(*t, t);
        return;
    }
    std::vector<uint32_t> asked;
    for (;;) {
        Due due;
        Step step;
        {
            std::lock_guard<std::mutex> held(t->lock);
            step = plan(*t, d, wake, &asked, &due);
        }
        if (step == Step::Stop)
            return;
        if (step == Step::Cancel) {
            ares_cancel(d.servers);
            continue;
        }
        askAll(d, &asked);
        if (d.pending > 0)
            waitForAnswers(d, wake, due.first);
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
