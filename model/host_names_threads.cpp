// Host-name lookups on threads over a blocking lookup (the system's
// resolver where its configuration names more than the hosts file and DNS,
// or a test's): every queued address taken at once, up to kMostWorkers
// lookups at a time; each thread ends when the queue is empty.
#include <netdb.h>

#include <memory>

#include "model/host_names_table.h"

namespace host_names {

namespace {

// Room for the resolver's buffers on a worker's stack (it keeps the larger
// ones on the heap); glibc keeps the stacks of ended threads for the next.
constexpr size_t kWorkerStack = 256 * 1024;

void work(const std::shared_ptr<Table>& t)
{
    std::unique_lock<std::mutex> held(t->lock);
    uint32_t address = 0;
    while (takeNext(*t, &address)) {
        HostAddressLookup lookup = t->source.lookup;
        ++t->busy;
        held.unlock();
        char name[NI_MAXHOST] = "";
        int found = lookup(address, name, sizeof name);
        held.lock();
        --t->busy;
        answer(*t, address, found, name, false);
    }
    --t->workers;
}

}  // namespace

void startWorkers(Table& t, const std::shared_ptr<Table>& self)
{
    // A worker in a lookup takes nothing else until it ends.
    while (t.workers < kMostWorkers && size_t(t.workers - t.busy) < t.queue.size()) {
        // Without any worker the waits look the address up themselves.
        if (!startThread(work, self, kWorkerStack))
            break;
        ++t.workers;
    }
}

void hostNameNow(Table& t, std::unique_lock<std::mutex>& held, uint32_t address)
{
    Entry& e = t.entries[address];
    if (!t.source.order.empty() || t.workers > 0 || e.state != Lookup::Queued)
        return;
    e.state = Lookup::Running;
    HostAddressLookup lookup = t.source.lookup;
    held.unlock();
    char name[NI_MAXHOST] = "";
    int found = lookup(address, name, sizeof name);
    held.lock();
    answer(t, address, found, name, false);
}

}  // namespace host_names
