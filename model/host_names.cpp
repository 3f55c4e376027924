// The table of host names found and the waits of the main thread for
// them, each bounded by its lookup's deadline; the lookups themselves run
// on the asynchronous resolver's thread or on threads over a blocking
// lookup (host_names_table.h).
#include "model/host_names.h"

#include <netdb.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "model/host_names_servers.h"
#include "model/host_names_table.h"

namespace host_names {

namespace {

std::shared_ptr<Table> table;
// Set by tests; negative: the site's, and kHostListWait.
std::chrono::milliseconds waitFor{-1};
std::chrono::milliseconds listWait{-1};
// Made by the first wait that watches it; written to while a wait
// watches it.
std::atomic<int> wakeDescriptor{-1};
std::atomic<bool> watched{false};

std::unique_ptr<Source> testSource;

std::shared_ptr<Table> current()
{
    if (!table) {
        table = std::make_shared<Table>();
        HostAddressLookup replaced = host_address_lookup();
        if (testSource)
            table->source = *testSource;
        else if (replaced)
            table->source.lookup = replaced;
        else
            table->source = systemSource();
        table->options = resolverOptions();
        table->wait = host_name_wait();
        table->waitGiven = waitFor.count() >= 0;
    }
    return table;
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

void start(const std::shared_ptr<Table>& t)
{
    if (t->source.order.empty())
        startWorkers(*t, t);
    else
        startDriver(*t, t);
}

// Asks for the lookup of an address (at the front of the queue when the
// caller is about to wait for it); with the lock held.
Entry& ask(const std::shared_ptr<Table>& t, uint32_t address, bool first)
{
    auto [at, fresh] = t->entries.try_emplace(address);
    if (fresh) {
        ++t->open;
        // The asynchronous resolver waits from when the query goes out.
        const Clock::duration list =
            listWait.count() >= 0 ? Clock::duration(listWait) : Clock::duration(kHostListWait);
        at->second.deadline = Clock::now() + (t->source.order.empty() ? t->wait : list);
        if (first)
            t->queue.push_front(address);
        else
            t->queue.push_back(address);
    }
    return at->second;
}

struct ThreadStart {
    void (*body)(const std::shared_ptr<Table>&);
    std::shared_ptr<Table> table;
};

void* threadMain(void* start)
{
    std::unique_ptr<ThreadStart> s(static_cast<ThreadStart*>(start));
    s->body(s->table);
    return nullptr;
}

}  // namespace

bool over(const Entry& e)
{
    return e.state == Lookup::Named || e.state == Lookup::Unnamed || e.state == Lookup::GivenUp;
}

void finish(Table& t, Entry& e, Lookup state)
{
    e.state = state;
    if (t.open > 0 && --t.open == 0)
        wake();
    // A wait may have taken an earlier deadline than the lookup's now.
    if (t.waiting > 0)
        t.ended.notify_all();
}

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

void answer(Table& t, uint32_t address, int found, const char* name, bool fromNameServer)
{
    Entry& e = t.entries[address];
    if (e.state != Lookup::Running)
        return;
    if (Clock::now() >= e.deadline) {
        finish(t, e, Lookup::GivenUp);
    } else if (found == 0 && nameFit(name, fromNameServer)) {
        e.name.assign(name, strnlen(name, NI_MAXHOST - 1));
        finish(t, e, Lookup::Named);
    } else {
        finish(t, e, Lookup::Unnamed);
    }
}

bool startThread(void (*body)(const std::shared_ptr<Table>&), const std::shared_ptr<Table>& t,
                 size_t stack)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, stack);
    auto* s = new ThreadStart{body, t};
    sigset_t all, saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, threadMain, s);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    pthread_attr_destroy(&attributes);
    if (failed)
        delete s;
    return failed == 0;
}

void useSource(const Source* source)
{
    forget_host_names();
    testSource = source ? std::make_unique<Source>(*source) : nullptr;
}

bool driverRunning()
{
    std::shared_ptr<Table> t = current();
    std::lock_guard<std::mutex> held(t->lock);
    return t->driving;
}

}  // namespace host_names

using namespace host_names;

void start_host_lookups(const uint32_t* addresses, size_t count)
{
    std::shared_ptr<Table> t = current();
    std::lock_guard<std::mutex> held(t->lock);
    for (size_t i = 0; i < count; ++i)
        ask(t, addresses[i], false);
    start(t);
}

bool host_name_of(uint32_t address, OutsideText* name)
{
    std::shared_ptr<Table> t = current();
    std::unique_lock<std::mutex> held(t->lock);
    const Clock::time_point deadline = ask(t, address, true).deadline;
    auto ended = [&] { return over(t->entries[address]); };
    if (!ended()) {
        start(t);
        hostNameNow(*t, held, address);
    }
    ++t->waiting;
    t->ended.wait_until(held, deadline, ended);
    --t->waiting;
    Entry& e = t->entries[address];
    if (!over(e))
        finish(*t, e, Lookup::GivenUp);
    if (e.state != Lookup::Named)
        return false;
    *name = OutsideText(e.name);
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
    if (!table)
        return;
    // The lookups under way end unheeded; the resolver's thread sees none
    // open and ends.
    {
        std::lock_guard<std::mutex> held(table->lock);
        for (auto& [address, e] : table->entries)
            if (!over(e))
                finish(*table, e, Lookup::GivenUp);
        if (table->driverWake >= 0) {
            uint64_t one = 1;
            (void)!write(table->driverWake, &one, sizeof one);
        }
    }
    table.reset();
}

void set_host_name_wait(std::chrono::milliseconds wait)
{
    waitFor = wait;
    if (table) {
        std::lock_guard<std::mutex> held(table->lock);
        table->wait = host_name_wait();
        table->waitGiven = waitFor.count() >= 0;
    }
}

void set_host_list_wait(std::chrono::milliseconds wait)
{
    listWait = wait;
}

std::chrono::milliseconds host_name_wait()
{
    if (waitFor.count() >= 0)
        return waitFor;
    const ResolverOptions o = resolverOptions();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        ServerPlan(o.timeout, o.attempts, o.servers).wait());
}
