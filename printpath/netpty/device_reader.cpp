// The device's reader thread and its ring buffer. One thread reads, the
// main loop takes: positions are byte counts since the start, the ring
// holds the bytes between what went out and what was read, and the ends of
// jobs wait in a queue of their own. The thread touches nothing but the
// master side, the ring and the state below (no notices, no trace), and
// the state is never freed, so that the program may end at any moment
// while the thread waits.
#include "printpath/netpty/device_reader.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "printpath/netpty/pty_device.h"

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
// Ends of jobs the thread may note before the main loop has handled them:
// the thread reads on past an end while the job before it goes out.
constexpr uint64_t kEndsHeld = 64;
// Reads of a stream between two looks at the slave side's opens and
// closes (after every wait it is looked at at once): a look costs a call,
// and a writer's close is seen within this many reads.
constexpr int kReadsBetweenLooks = 16;
// How long a master that fails (other than for want of a writer) is left
// alone before it is read again.
constexpr std::chrono::seconds kFailedRetry(1);

struct End {
    uint64_t pos = 0;          // the bytes of the job end here
    bool modes_reset = false;  // its writer left the modes changed
    bool uncertain = false;    // another writer came as it went: bytes at
                               // the bound may be either one's
};

// No hang-up asked for.
constexpr uint64_t kNoCut = ~(uint64_t)0;

// What each side writes stands on a cache line of its own, so that the
// other side's reads of it do not take turns with its own writes.
struct Shared {
    // The thread's.
    alignas(64) std::atomic<uint64_t> read_pos{0};   // bytes read
    std::atomic<bool> paused{false};                  // the master stayed empty
    std::atomic<bool> thread_waits{false};            // for room in the ring or the ends
    std::atomic<uint64_t> ends_made{0};               // ends noted
    // The main loop's.
    alignas(64) std::atomic<uint64_t> sent_pos{0};   // bytes gone out
    std::atomic<uint64_t> ends_done{0};               // ends handled
    std::atomic<bool> main_waits{false};              // on the wake descriptor
    // The writer of the job that has this many ends before it is to be
    // hung up, when it is still there (kNoCut: none).
    std::atomic<uint64_t> cut_job{kNoCut};
    // The ends not yet handled: written by the thread before it counts
    // them in ends_made, read by the main loop.
    alignas(64) End ends[kEndsHeld];
    std::mutex lock;
    std::condition_variable room;   // room in the ring or among the ends
    int master = -1;
    int opens = -1;  // inotify: the slave side's opens and closes
    int openers = 0; // the slave side's openers now
    bool closing = false;  // the last opener closed; its job's end not yet noted
    int watch = -1;  // epoll, edge-triggered on the master
    int wake = -1;   // eventfd: something to take for a main loop that waits
    int poke = -1;   // eventfd: a hang-up asked for, for a thread that waits
    int own_opens = 0;   // the thread's own opens of the slave, not yet seen
    int own_closes = 0;  // and their closes
    bool hung = false;      // the last opener was hung up, at hung_pos: all
    uint64_t hung_pos = 0;  // it wrote had been read by then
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

// The main loop made room: a thread that waits for it looks again (the
// lock, taken once, orders the wake after the thread's look at the room).
void wake_thread(Shared& s)
{
    if (s.thread_waits.load()) {
        { std::lock_guard<std::mutex> held(s.lock); }
        s.room.notify_one();
    }
}

// Waits until the main loop made room: in the ring, or among the ends.
template <class Room>
void wait_for_room(Shared& s, Room has_room)
{
    std::unique_lock<std::mutex> held(s.lock);
    s.thread_waits = true;
    s.room.wait(held, has_room);
    s.thread_waits = false;
}

// Waits for the master's next event, at most ms (-1: no bound); false when
// the time ran out. The master is watched edge-triggered: an event is a
// change since the last read (data came, the writer went away), so that a
// master whose writer is gone, which stays readable with that news, does
// not keep waking the thread until the next writer comes.
bool wait_for_master(Shared& s, int ms)
{
    struct epoll_event ev;
    int n;
    do
        n = epoll_wait(s.watch, &ev, 1, ms);
    while (n < 0 && errno == EINTR);
    return n != 0;
}

// The master is empty: waits for it, a moment as within a stream, then
// with the writer counted as paused (what was read goes out).
void wait_for_data(Shared& s)
{
    if (wait_for_master(s, kPauseMs))
        return;
    s.paused = true;
    if (s.main_waits.load() && s.read_pos.load(std::memory_order_relaxed) != s.sent_pos.load())
        wake_main(s);
    wait_for_master(s, -1);
    s.paused = false;
}

// The writer went away: its modes are set back to raw for the next one at
// once, and the end of its job is noted at what was read so far (when
// there was a job: data since the last end, or modes to set back). A
// writer that was hung up wrote nothing after the bytes read then: its job
// ends there for sure, and what came since is the next writer's. True when
// such bytes came (a job has begun).
bool writer_gone(Shared& s, bool job, bool uncertain)
{
    bool reset = pty_make_raw(s.master) > 0;
    uint64_t at = s.read_pos.load(std::memory_order_relaxed);
    if (s.hung) {
        s.hung = false;
        job = job || s.hung_pos != at;
        uncertain = false;
        at = s.hung_pos;
    }
    if (!job && !reset)
        return false;
    uint64_t made = s.ends_made.load(std::memory_order_relaxed);
    if (made - s.ends_done.load() >= kEndsHeld) {
        wake_main(s);
        wait_for_room(s, [&] { return made - s.ends_done.load() < kEndsHeld; });
    }
    End& e = s.ends[made % kEndsHeld];
    e.pos = at;
    e.modes_reset = reset;
    e.uncertain = uncertain;
    s.ends_made = made + 1;
    wake_main(s);
    return at != s.read_pos.load(std::memory_order_relaxed);
}

// Whether the slave side's opens and closes have news not yet read.
bool opens_pending(const Shared& s)
{
    int n = 0;
    return ioctl(s.opens, FIONREAD, &n) == 0 && n > 0;
}

enum class Drained { Gone, Empty, Opened };

// Reads the master into the ring's free room (*n as read() gives it);
// false when the ring was full and the sender was woken and waited for
// instead.
bool read_master(Shared& s, ssize_t* n)
{
    uint64_t r = s.read_pos.load(std::memory_order_relaxed);
    uint64_t used = r - s.sent_pos.load();
    if (used >= kRingSize) {
        // A hang-up asked for is served at once: the main loop may not
        // take anything for a while.
        wake_main(s);
        wait_for_room(s, [&] { return s.read_pos - s.sent_pos.load() < kRingSize || s.cut_job.load() != kNoCut; });
        return false;
    }
    size_t at = (size_t)(r % kRingSize);
    size_t len = kRingSize - at;
    if (len > kRingSize - used)
        len = (size_t)(kRingSize - used);
    *n = read(s.master, s.ring + at, len);
    if (*n > 0)
        s.read_pos = r + (uint64_t)*n;
    return true;
}

// Reads the master after its last opener closed: until the kernel says the
// writers are gone (EIO, once it pushed their last bytes), it is empty for
// now, or another open came (a new writer's open is told before its first
// write, so the bytes read before it are the last writer's).
Drained drain_master(Shared& s, bool* job)
{
    for (;;) {
        if (opens_pending(s))
            return Drained::Opened;
        ssize_t n;
        if (!read_master(s, &n))
            continue;
        if (n > 0) {
            *job = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n == 0 || (n < 0 && errno == EIO) ? Drained::Gone : Drained::Empty;
    }
}

// The end of the last opener's job, at what was read so far.
void job_closed(Shared& s, bool* job, bool uncertain)
{
    *job = writer_gone(s, *job, uncertain);
    s.closing = false;
}

// The slave side's opens and closes since the last look, in order. The
// last opener's close ends its job: what it wrote is in the terminal by
// then (or on its way), and is read up to the next opener's open; a
// writer that opened meanwhile begins the next job where that left off
// (when its open came in the same batch as the close, the last bytes of
// the one before that were not read yet go with it: the kernel marks no
// bound in the stream).
void serve_opens(Shared& s, bool* job)
{
    alignas(struct inotify_event) char buf[4096];
    for (;;) {
        ssize_t n = read(s.opens, buf, sizeof buf);
        if (n <= 0)
            return;
        std::vector<uint32_t> masks;
        for (ssize_t off = 0; off < n;) {
            const struct inotify_event* e = reinterpret_cast<const struct inotify_event*>(buf + off);
            off += (ssize_t)(sizeof *e + e->len);
            masks.push_back(e->mask);
        }
        for (size_t i = 0; i < masks.size(); i++) {
            if ((masks[i] & IN_OPEN) && s.own_opens > 0) {
                s.own_opens--;
            } else if ((masks[i] & IN_CLOSE_NOWRITE) && s.own_closes > s.own_opens) {
                s.own_closes--;
            } else if (masks[i] & IN_OPEN) {
                // A writer came while the last one's bytes were not all
                // read: where one ends and the other begins is not known.
                if (s.openers == 0 && s.closing)
                    job_closed(s, job, true);
                s.openers++;
            } else if ((masks[i] & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) && s.openers > 0 &&
                       --s.openers == 0) {
                s.closing = true;
                bool opened_after = false;
                for (size_t k = i + 1; k < masks.size(); k++)
                    opened_after = opened_after || (masks[k] & IN_OPEN);
                // Drained to the kernel's word that no writer is left: the
                // bound is sure unless an open came meanwhile, whose writer
                // may have written and gone before that word.
                if (!opened_after && drain_master(s, job) == Drained::Gone)
                    job_closed(s, job, opens_pending(s));
            }
        }
    }
}

// A hang-up was asked for: the writer of the cut job, when the device's
// opens show it still there (no end noted after the job's, an opener
// left), is hung up, so that its next write fails. Its own open and close
// of the slave are left out of the count of openers.
void serve_cut(Shared& s, bool* job)
{
    uint64_t cut = s.cut_job.exchange(kNoCut);
    uint64_t count;
    ssize_t r = read(s.poke, &count, sizeof count);
    (void)r;
    if (cut == kNoCut)
        return;
    if (s.opens >= 0)
        serve_opens(s, job);
    bool there = s.opens >= 0 ? s.openers > 0 : true;
    if (s.ends_made.load(std::memory_order_relaxed) != cut || !there)
        return;
    if (s.opens >= 0) {
        s.own_opens++;
        s.own_closes++;
    }
    if (pty_hang_up(s.master) != 0) {
        if (s.opens >= 0) {
            s.own_opens--;  // whether its open came is not known: counted
            s.own_closes--; // as a writer's, it is set right by its close
        }
        return;
    }
    // What the writer wrote before the hang-up is in the master: read now,
    // before another writer can come, it marks where its job ends.
    for (;;) {
        ssize_t n;
        if (!read_master(s, &n) || (n < 0 && errno == EINTR))
            continue;
        if (n <= 0)
            break;
        *job = true;
    }
    s.hung = true;
    s.hung_pos = s.read_pos.load(std::memory_order_relaxed);
}

void run(Shared& s)
{
    bool job = false;  // data came since the last end
    int unlooked = kReadsBetweenLooks;  // reads since the opens were looked at
    for (;;) {
        if (s.cut_job.load(std::memory_order_relaxed) != kNoCut)
            serve_cut(s, &job);
        if (s.opens >= 0 && unlooked >= kReadsBetweenLooks) {
            serve_opens(s, &job);
            unlooked = 0;
        }
        unlooked++;
        ssize_t n;
        if (!read_master(s, &n)) {
            unlooked = kReadsBetweenLooks;
            continue;
        }
        if (n > 0) {
            job = true;
            // A main loop that waits took what went before it: the block
            // counts from there.
            if (s.main_waits.load() && s.read_pos.load() - s.sent_pos.load() >= kSendBlock)
                wake_main(s);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            wait_for_data(s);
            unlooked = kReadsBetweenLooks;
            continue;
        }
        // No writer on the slave side (EIO), which the master says until
        // the next writer's data or departure; or the master failed.
        // The opens and closes not yet looked at come first: the writer's
        // close among them ends its job where the kernel said it went.
        bool gone = n == 0 || errno == EIO;
        if (s.opens >= 0)
            serve_opens(s, &job);
        job = writer_gone(s, job, false);
        s.closing = false;
        unlooked = kReadsBetweenLooks;
        if (gone)
            wait_for_master(s, -1);
        else
            std::this_thread::sleep_for(kFailedRetry);
    }
}

// The watch of the slave side's opens, made before the device was linked.
int watched_opens = -1;

}  // namespace

int DeviceReader::watch_opens(int master)
{
    char slave[128];
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return -1;
    if (ptsname_r(master, slave, sizeof slave) != 0 ||
        inotify_add_watch(fd, slave, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        close(fd);
        return -1;
    }
    watched_opens = fd;
    return 0;
}

int DeviceReader::start(int master)
{
    Shared* s = new Shared;
    s->master = master;
    s->ring = new char[kRingSize];
    s->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    s->poke = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    s->watch = epoll_create1(EPOLL_CLOEXEC);
    struct epoll_event ev = {};
    ev.events = EPOLLIN | EPOLLET;
    struct epoll_event pe = {};
    pe.events = EPOLLIN;
    if (s->wake < 0 || s->poke < 0 || s->watch < 0 || epoll_ctl(s->watch, EPOLL_CTL_ADD, master, &ev) != 0 ||
        epoll_ctl(s->watch, EPOLL_CTL_ADD, s->poke, &pe) != 0)
        return -1;
    // The slave side's opens and closes mark the jobs' bounds; without
    // them a job ends when the master says its writer is gone.
    s->opens = watched_opens;
    struct epoll_event oe = {};
    oe.events = EPOLLIN;
    if (s->opens >= 0 && epoll_ctl(s->watch, EPOLL_CTL_ADD, s->opens, &oe) != 0) {
        close(s->opens);
        s->opens = -1;
    }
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
    uint64_t done = s.ends_done.load(std::memory_order_relaxed);
    bool have_end = s.ends_made.load() != done;
    const End* end = have_end ? &s.ends[done % kEndsHeld] : nullptr;
    uint64_t limit = have_end ? end->pos : s.read_pos.load();
    if (limit > sent) {
        if (!have_end && limit - sent < kSendBlock && !s.paused.load())
            return p;  // more is on its way
        size_t at = (size_t)(sent % kRingSize);
        p.data = s.ring + at;
        p.len = (size_t)(limit - sent);
        if (p.len > kRingSize - at)
            p.len = kRingSize - at;
    } else if (have_end) {
        p.end = true;
        p.modes_reset = end->modes_reset;
        p.uncertain = end->uncertain;
    }
    return p;
}

size_t DeviceReader::held() const
{
    Shared& s = *shared;
    uint64_t done = s.ends_done.load(std::memory_order_relaxed);
    uint64_t limit = s.ends_made.load() != done ? s.ends[done % kEndsHeld].pos : s.read_pos.load();
    return (size_t)(limit - s.sent_pos.load(std::memory_order_relaxed));
}

void DeviceReader::consumed(size_t n)
{
    Shared& s = *shared;
    s.sent_pos = s.sent_pos.load(std::memory_order_relaxed) + n;
    wake_thread(s);
}

void DeviceReader::hang_up_writer()
{
    Shared& s = *shared;
    s.cut_job = s.ends_done.load(std::memory_order_relaxed);
    uint64_t one = 1;
    ssize_t w = write(s.poke, &one, sizeof one);
    (void)w;
    wake_thread(s);
}

void DeviceReader::end_done()
{
    Shared& s = *shared;
    s.ends_done = s.ends_done.load(std::memory_order_relaxed) + 1;
    wake_thread(s);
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
