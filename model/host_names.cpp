// The reverse lookups of addresses on worker threads, with their table of
// names found: a queue of addresses to look up, a few threads taking from
// it (more while every one of them hangs on a lookup; each ends when the
// queue is empty), and the waits of the main thread bounded by each
// lookup's deadline.
#include "model/host_names.h"

#include <netdb.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "model/hosts.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lookups under way at once while they end: more threads cost more than
// they save where the names come at once (from /etc/hosts, or a name
// server that answers).
constexpr int kWorkers = 8;
// A resolver that never answers holds a lookup for its whole time-out
// (10 s by default): when no lookup has ended or begun for kStall while
// addresses wait, kWorkers more start, up to kMostWorkers, so that the
// addresses behind the hanging ones (those /etc/hosts names, say) are
// still asked in time.
constexpr std::chrono::milliseconds kStall{50};
constexpr int kMostWorkers = 64;
// Room for the resolver's buffers on a worker's stack (it keeps the larger
// ones on the heap); glibc keeps the stacks of ended threads for the next.
constexpr size_t kWorkerStack = 256 * 1024;

enum class Lookup { Queued, Running, Named, Unnamed, GivenUp };

struct Entry {
    Lookup state = Lookup::Queued;
    std::string name;
    Clock::time_point deadline;
};

// One generation of names (set_host_lookups starts a new one); the workers
// keep theirs alive for as long as they run.
struct Table {
    std::mutex lock;
    std::condition_variable ended;
    std::unordered_map<uint32_t, Entry> entries;
    std::deque<uint32_t> queue;
    int workers = 0;
    int busy = 0;     // workers in a lookup
    int waiting = 0;  // callers waiting for a lookup to end
    size_t open = 0;  // lookups neither over nor given up
    Clock::time_point moved;  // a lookup began or ended last
    HostAddressLookup lookup = nullptr;
};

std::shared_ptr<Table> table;
std::chrono::milliseconds waitFor = kHostNameWait;
// Made by the first wait that watches it; the workers write to it while a
// wait watches it.
std::atomic<int> wakeDescriptor{-1};
std::atomic<bool> watched{false};

std::shared_ptr<Table> current()
{
    if (!table) {
        table = std::make_shared<Table>();
        table->lookup = host_address_lookup();
    }
    return table;
}

bool over(const Entry& e)
{
    return e.state == Lookup::Named || e.state == Lookup::Unnamed || e.state == Lookup::GivenUp;
}

void wake();

// Marks a lookup over; the last one under way tells a wait that watches
// the descriptor.
void finish(Table& t, Entry& e, Lookup state)
{
    e.state = state;
    if (t.open > 0 && --t.open == 0)
        wake();
}

// Tells a wait that watches the descriptor that no lookup is under way.
void wake()
{
    int fd = wakeDescriptor.load();
    if (fd >= 0 && watched.load()) {
        uint64_t one = 1;
        (void)!write(fd, &one, sizeof one);
    }
}

// Takes the next address whose deadline has not passed; false when none is
// left. Called with the lock held.
bool takeNext(Table& t, uint32_t* address)
{
    while (!t.queue.empty()) {
        uint32_t a = t.queue.front();
        t.queue.pop_front();
        Entry& e = t.entries[a];
        if (e.state != Lookup::Queued)
            continue;
        if (Clock::now() >= e.deadline) {
            // Nobody waits for it any more: not asked of the resolver.
            finish(t, e, Lookup::GivenUp);
            continue;
        }
        e.state = Lookup::Running;
        *address = a;
        return true;
    }
    return false;
}

// Stores an answer unless the lookup was given up meanwhile.
void answer(Table& t, uint32_t address, int found, const char* name)
{
    Entry& e = t.entries[address];
    if (e.state == Lookup::Running) {
        if (found == 0)
            e.name = name;
        finish(t, e, found == 0 ? Lookup::Named : Lookup::Unnamed);
    }
}

void work(const std::shared_ptr<Table>& t)
{
    std::unique_lock<std::mutex> held(t->lock);
    uint32_t address = 0;
    while (takeNext(*t, &address)) {
        HostAddressLookup lookup = t->lookup;
        ++t->busy;
        t->moved = Clock::now();
        held.unlock();
        char name[NI_MAXHOST] = "";
        int found = lookup(address, name, sizeof name);
        held.lock();
        --t->busy;
        t->moved = Clock::now();
        answer(*t, address, found, name);
        if (t->waiting > 0)
            t->ended.notify_all();
    }
    --t->workers;
}

void* workerMain(void* table)
{
    std::unique_ptr<std::shared_ptr<Table>> t(static_cast<std::shared_ptr<Table>*>(table));
    work(*t);
    return nullptr;
}

bool startWorker(const std::shared_ptr<Table>& t)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, kWorkerStack);
    auto* table = new std::shared_ptr<Table>(t);
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, workerMain, table);
    pthread_attr_destroy(&attributes);
    if (failed)
        delete table;
    return failed == 0;
}

// Starts workers for the queued addresses, up to the limit, which grows
// while every worker hangs on a lookup; with the lock held. Signals go to
// the main thread only: the workers block them all.
void startWorkers(const std::shared_ptr<Table>& t)
{
    int limit = kWorkers;
    const auto now = Clock::now();
    if (t->workers >= kWorkers && t->busy == t->workers && now - t->moved >= kStall) {
        limit = std::min(kMostWorkers, t->workers + kWorkers);
        t->moved = now;
    }
    sigset_t all, saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    // A worker in a lookup takes nothing else until it ends.
    while (t->workers < limit && size_t(t->workers - t->busy) < t->queue.size()) {
        // Without any worker the waits look the address up themselves
        // (hostNameNow).
        if (!startWorker(t))
            break;
        ++t->workers;
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

// Asks for the lookup of an address (at the front of the queue when the
// caller is about to wait for it); with the lock held.
Entry& ask(const std::shared_ptr<Table>& t, uint32_t address, bool first)
{
    auto [at, fresh] = t->entries.try_emplace(address);
    if (fresh) {
        ++t->open;
        at->second.deadline = Clock::now() + waitFor;
        if (first)
            t->queue.push_front(address);
        else
            t->queue.push_back(address);
    }
    return at->second;
}

// Without any worker (none could be started) the waiting caller looks the
// address up itself, as long as it takes.
void hostNameNow(Table& t, std::unique_lock<std::mutex>& held, uint32_t address)
{
    Entry& e = t.entries[address];
    if (t.workers > 0 || e.state != Lookup::Queued)
        return;
    e.state = Lookup::Running;
    HostAddressLookup lookup = t.lookup;
    held.unlock();
    char name[NI_MAXHOST] = "";
    int found = lookup(address, name, sizeof name);
    held.lock();
    answer(t, address, found, name);
}

}  // namespace

void start_host_lookups(const uint32_t* addresses, size_t count)
{
    std::shared_ptr<Table> t = current();
    std::lock_guard<std::mutex> held(t->lock);
    for (size_t i = 0; i < count; ++i)
        ask(t, addresses[i], false);
    startWorkers(t);
}

bool host_name_of(uint32_t address, std::string* name)
{
    std::shared_ptr<Table> t = current();
    std::unique_lock<std::mutex> held(t->lock);
    const Clock::time_point deadline = ask(t, address, true).deadline;
    auto ended = [&] { return over(t->entries[address]); };
    if (!ended()) {
        startWorkers(t);
        hostNameNow(*t, held, address);
    }
    // In steps of kStall, so that workers are added while all of them hang.
    ++t->waiting;
    while (!ended() && Clock::now() < deadline) {
        t->ended.wait_until(held, std::min(deadline, Clock::now() + kStall), ended);
        startWorkers(t);
    }
    --t->waiting;
    Entry& e = t->entries[address];
    if (!over(e))
        finish(*t, e, Lookup::GivenUp);
    if (e.state != Lookup::Named)
        return false;
    *name = e.name;
    return true;
}

size_t host_lookups_under_way()
{
    int fd = wakeDescriptor.load();
    if (fd >= 0) {
        uint64_t count;
        (void)!read(fd, &count, sizeof count);
    }
    std::shared_ptr<Table> t = current();
    std::lock_guard<std::mutex> held(t->lock);
    if (t->open > 0)
        startWorkers(t);
    return t->open;
}

std::chrono::steady_clock::time_point host_lookup_deadline(uint32_t address)
{
    std::shared_ptr<Table> t = current();
    std::lock_guard<std::mutex> held(t->lock);
    auto at = t->entries.find(address);
    return at == t->entries.end() ? Clock::now() : at->second.deadline;
}

void watch_host_lookups(bool watch)
{
    watched = watch;
}

int host_lookup_descriptor()
{
    if (wakeDescriptor.load() < 0)
        wakeDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return wakeDescriptor.load();
}

void forget_host_names()
{
    table.reset();
}

void set_host_name_wait(std::chrono::milliseconds wait)
{
    waitFor = wait;
}
