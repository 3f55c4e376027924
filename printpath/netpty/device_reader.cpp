// The device's reader thread and its ring buffer. One thread reads, the
// main loop takes: positions are byte counts since the start, the ring
// holds the bytes between what went out and what was read. The thread
// touches nothing but the master side, the ring and the state below (no
// notices, no trace), and the state is never freed, so that the program
// may end at any moment while the thread waits.
#include "printpath/netpty/device_reader.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace printpath {

namespace {

// Room of the ring: what a writer may put in before it waits for the print
// server, well above what the pseudo-terminal holds itself.
constexpr size_t kRingSize = 2u << 20;
// Data goes out in blocks of at least this much while the writer keeps
// the master full: a wake-up of the main loop and a send or two per block,
// not per read (a read gives what the pseudo-terminal holds, about 4 KiB),
// so that the sending costs a few percent of the reading. A quarter of the
// ring: the thread reads on into the rest while a block goes out.
constexpr uint64_t kSendBlock = kRingSize / 4;
// How long the master may stay empty before the writer counts as paused
// and what was read goes out whatever its size. Within a stream the next
// bytes come in microseconds; a writer that waits for an answer waits
// this much longer for its request to leave.
constexpr int kPauseMs = 2;
constexpr uint64_t kNoEnd = UINT64_MAX;
// How long the master is left alone after a writer went away.
constexpr std::chrono::milliseconds kIdleRetry(1000);

// What each side writes stands on a cache line of its own, so that the
// other side's reads of it do not take turns with its own writes.
struct Shared {
    // The thread's.
    alignas(64) std::atomic<uint64_t> read_pos{0};   // bytes read
    std::atomic<bool> paused{false};                  // the master stayed empty
    std::atomic<bool> thread_waits{false};            // for room in the ring
    // The main loop's.
    alignas(64) std::atomic<uint64_t> sent_pos{0};   // bytes gone out
    std::atomic<bool> main_waits{false};              // on the wake descriptor
    // Both, seldom.
    alignas(64) std::atomic<uint64_t> end_pos{kNoEnd};  // where a writer went away
    std::mutex lock;
    std::condition_variable room;   // room in the ring, or resume after an end
    bool stopped_at_end = false;    // under lock
    int master = -1;
    int wake = -1;   // eventfd: something to take for a main loop that waits
    char* ring = nullptr;
};

Shared* shared = nullptr;

void wake_main(Shared& s)
{
    if (s.main_waits.exchange(false)) {
        uint64_t one = 1;
        ssize_t w = write(s.wake, &one, sizeof one);
        (void)w;  // the counter only grows; a full one wakes as well
    }
}

// Waits until the ring has room.
void wait_for_room(Shared& s)
{
    std::unique_lock<std::mutex> held(s.lock);
    s.thread_waits = true;
    s.room.wait(held, [&] { return s.read_pos - s.sent_pos.load() < kRingSize; });
    s.thread_waits = false;
}

// Marks the end of a job at what was read so far and waits until the main
// loop has handled it.
void stop_at_end(Shared& s)
{
    std::unique_lock<std::mutex> held(s.lock);
    s.stopped_at_end = true;
    s.end_pos = s.read_pos.load();
    held.unlock();
    wake_main(s);
    held.lock();
    s.room.wait(held, [&] { return !s.stopped_at_end; });
}

// The master is empty: waits for it, a moment as within a stream, then
// with the writer counted as paused (what was read goes out).
void wait_for_data(Shared& s)
{
    struct pollfd p = {s.master, POLLIN, 0};
    if (poll(&p, 1, kPauseMs) != 0)
        return;
    s.paused = true;
    if (s.main_waits.load() && s.read_pos.load(std::memory_order_relaxed) != s.sent_pos.load())
        wake_main(s);
    poll(&p, 1, -1);
    s.paused = false;
}

void run(Shared& s)
{
    for (;;) {
        uint64_t r = s.read_pos.load(std::memory_order_relaxed);
        uint64_t used = r - s.sent_pos.load();
        if (used >= kRingSize) {
            wake_main(s);
            wait_for_room(s);
            continue;
        }
        size_t at = (size_t)(r % kRingSize);
        size_t len = kRingSize - at;
        if (len > kRingSize - used)
            len = (size_t)(kRingSize - used);
        ssize_t n = read(s.master, s.ring + at, len);
        if (n > 0) {
            s.read_pos = r + (uint64_t)n;
            // A main loop that waits took what went before it: the block
            // counts from there.
            if (s.main_waits.load() && r + (uint64_t)n - s.sent_pos.load() >= kSendBlock)
                wake_main(s);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            wait_for_data(s);
            continue;
        }
        // No writer on the slave side (EIO), or the master failed. Until
        // the next writer comes the master says so at once: it is looked
        // at again a little later.
        stop_at_end(s);
        std::this_thread::sleep_for(kIdleRetry);
    }
}

}  // namespace

int DeviceReader::start(int master)
{
    Shared* s = new Shared;
    s->master = master;
    s->ring = new char[kRingSize];
    s->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s->wake < 0)
        return -1;
    shared = s;
    // The thread takes no signals: they reach the main loop's waits.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        std::thread(run, std::ref(*s)).detach();
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return -1;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return 0;
}

DeviceReader::Piece DeviceReader::next() const
{
    Shared& s = *shared;
    Piece p;
    uint64_t sent = s.sent_pos.load(std::memory_order_relaxed);
    uint64_t end = s.end_pos.load();
    uint64_t limit = end != kNoEnd ? end : s.read_pos.load();
    if (limit > sent) {
        if (end == kNoEnd && limit - sent < kSendBlock && !s.paused.load())
            return p;  // more is on its way
        size_t at = (size_t)(sent % kRingSize);
        p.data = s.ring + at;
        p.len = (size_t)(limit - sent);
        if (p.len > kRingSize - at)
            p.len = kRingSize - at;
    } else if (end != kNoEnd) {
        p.end = true;
    }
    return p;
}

void DeviceReader::consumed(size_t n)
{
    Shared& s = *shared;
    s.sent_pos = s.sent_pos.load(std::memory_order_relaxed) + n;
    if (s.thread_waits.load()) {
        { std::lock_guard<std::mutex> held(s.lock); }
        s.room.notify_one();
    }
}

void DeviceReader::resume()
{
    Shared& s = *shared;
    {
        std::lock_guard<std::mutex> held(s.lock);
        s.end_pos = kNoEnd;
        s.stopped_at_end = false;
    }
    s.room.notify_one();
}

bool DeviceReader::arm()
{
    Shared& s = *shared;
    s.main_waits = true;
    Piece p = next();
    if (p.len > 0 || p.end) {
        s.main_waits = false;
        return false;
    }
    return true;
}

int DeviceReader::wake_fd() const
{
    return shared->wake;
}

void DeviceReader::disarm()
{
    Shared& s = *shared;
    s.main_waits = false;
    uint64_t count;
    ssize_t r = read(s.wake, &count, sizeof count);  // takes the whole count
    (void)r;
}

}  // namespace printpath
