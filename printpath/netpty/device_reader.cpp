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
// The main loop is woken when this much came since it was last told, or
// when the thread is about to wait: a wake-up per block, not per read.
constexpr uint64_t kWakeBlock = 64u << 10;
constexpr uint64_t kNoEnd = UINT64_MAX;
// How long the master is left alone after a writer went away.
constexpr std::chrono::milliseconds kIdleRetry(1000);

struct Shared {
    int master = -1;
    int wake = -1;   // eventfd: something to take for a main loop that waits
    char* ring = nullptr;
    std::atomic<uint64_t> read_pos{0};   // bytes read (the thread's)
    std::atomic<uint64_t> sent_pos{0};   // bytes gone out (the main loop's)
    std::atomic<uint64_t> end_pos{kNoEnd};  // where a writer went away
    std::atomic<bool> main_waits{false};
    std::atomic<bool> thread_waits{false};
    std::mutex lock;
    std::condition_variable room;   // room in the ring, or resume after an end
    bool stopped_at_end = false;    // under lock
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
    s.main_waits = true;  // an end always wakes
    wake_main(s);
    held.lock();
    s.room.wait(held, [&] { return !s.stopped_at_end; });
}

void run(Shared& s)
{
    uint64_t told = 0;
    for (;;) {
        uint64_t r = s.read_pos.load(std::memory_order_relaxed);
        uint64_t used = r - s.sent_pos.load();
        if (used >= kRingSize) {
            wake_main(s);
            told = r;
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
            if (r + (uint64_t)n - told >= kWakeBlock) {
                wake_main(s);
                told = r + (uint64_t)n;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            if (r != told) {
                wake_main(s);
                told = r;
            }
            struct pollfd p = {s.master, POLLIN, 0};
            poll(&p, 1, -1);
            continue;
        }
        // No writer on the slave side (EIO), or the master failed. Until
        // the next writer comes the master says so at once: it is looked
        // at again a little later.
        told = r;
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
    while (read(s.wake, &count, sizeof count) > 0) {
    }
}

}  // namespace printpath
