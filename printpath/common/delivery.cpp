// The delivery loop: progress-measured waits, the close verdict, hearing a
// print server out after its job, and whole writes to non-blocking
// descriptors.
#include "printpath/common/delivery.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "printpath/common/connect.h"
#include "printpath/common/notice.h"
#include "printpath/common/program.h"
#include "printpath/common/sender.h"
#include "printpath/common/settings.h"

namespace printpath {

namespace {

// How often acknowledgements are looked at while a wait has nothing else
// to wake it (the kernel tells no event when they grow).
constexpr int kAckLookMs = 50;
// Waits between tries of a device that says it has room and then refuses
// the write: from the first to the longest.
constexpr int kRefusedFirstMs = 5;
constexpr int kRefusedLongestMs = 200;

// What the print server never acknowledged of the data: after our
// shutdown the kernel's count holds the end-of-data mark (FIN) too while
// it is unacknowledged, which is acknowledged last.
long long unacknowledged_data(int fd, bool shut)
{
    long long queued = unacknowledged_bytes(fd);
    return shut && queued > 0 ? queued - 1 : queued;
}

// True when the kernel keeps nothing more of the connection: both sides
// closed and acknowledged, so that no reset can reach it any longer.
bool connection_gone(int fd)
{
    struct tcp_info info;
    socklen_t len = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0)
        return false;
    return info.tcpi_state == TCP_CLOSE || info.tcpi_state == TCP_TIME_WAIT;
}

// The connection's pending error (a reset), taken from it; 0 for none.
int pending_error(int fd)
{
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return errno;
    return err;
}

// Whether the print server closed its side already (its end of file is
// waiting to be read), without reading anything.
bool peer_closed_now(int fd)
{
    struct pollfd p = {fd, POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP));
}

// One wait of the closing: the data connection while its close is not
// yet seen, the intervention-required channel and the mailers, at most
// ms. Reads what the print server says; notes its close and errors in e.
void closing_wait(int fd, int& ir_fd, const std::string& host, CloseEvents& e, long long ms)
{
    SenderPoll ps = sender_poll_set(e.peer_close_ms < 0 ? fd : -1, ir_fd, -1, false, true);
    if (e.peer_close_ms >= 0 && ir_fd >= 0) {
        ps.ir = ps.count;
        ps.p[ps.count++] = {ir_fd, POLLIN, 0};
    }
    int n = wait_poll(ps.p, ps.count, ps.timeout((int)ms));
    if (n < 0 && errno == EINTR)
        check_signals();
    if (n <= 0)
        return;
    serve_ir_channel(ps, ir_fd, host);
    if (!ps.readable(ps.data))
        return;
    ssize_t got = read_printer_side(fd, -1);
    if (got == 0)
        e.peer_close_ms = now_ms();
    else if (errno != EAGAIN && errno != EINTR) {
        e.err = errno;
        e.reset_ms = now_ms();
    }
}

}  // namespace

long long now_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

Progress::Progress(int wait_ms) : wait_ms_(wait_ms), last_ms_(now_ms()) {}

void Progress::note(long long unacknowledged, long long moved)
{
    if (moved > 0 || (unacked_ >= 0 && unacknowledged < unacked_))
        last_ms_ = now_ms();
    unacked_ = unacknowledged;
}

long long Progress::left() const
{
    long long l = last_ms_ + wait_ms_ - now_ms();
    return l > 0 ? l : 0;
}

CloseVerdict close_verdict(const CloseEvents& e, long long now, int grace_ms)
{
    if (e.err != 0 || e.reset_ms >= 0)
        return CloseVerdict::Lost;
    if (e.peer_close_ms < 0 || e.unacknowledged > 0)
        return CloseVerdict::Pending;
    if (e.ended || now - e.peer_close_ms >= grace_ms)
        return CloseVerdict::Taken;
    return CloseVerdict::Pending;
}

namespace {

// Shuts down our sending side; the time of it, or the error.
void shut_down(int fd, CloseEvents& e)
{
    if (shutdown(fd, SHUT_WR) == 0)
        e.shutdown_ms = now_ms();
    else
        e.err = errno;
}

}  // namespace

JobClosing close_after_job(int data_fd, int& ir_fd, const std::string& printer_host, int wait_seconds,
                           int hold_ms)
{
    CloseEvents e;
    // The last bytes go out at once, not held for the acknowledgement of
    // those before them (our shutdown, which pushes them too, may wait).
    int one = 1;
    setsockopt(data_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A print server that closed first is left our side open for the
    // grace: a reset it sends then still reaches us.
    if (peer_closed_now(data_fd))
        e.peer_close_ms = now_ms();
    else if (hold_ms <= 0)
        shut_down(data_fd, e);
    long long all_acked_ms = -1;  // since when the print server acknowledged everything
    // Progress is the print server taking the job: responses alone do not
    // hold a print server that never closes.
    Progress progress(wait_seconds * 1000);
    CloseVerdict v;
    for (;;) {
        check_signals();
        if (e.err == 0 && (e.err = pending_error(data_fd)) != 0)
            e.reset_ms = now_ms();
        e.unacknowledged = unacknowledged_data(data_fd, e.shutdown_ms >= 0);
        e.ended = e.shutdown_ms >= 0 && connection_gone(data_fd);
        progress.note(e.unacknowledged, 0);
        long long now = now_ms();
        v = close_verdict(e, now, kCloseGraceMs);
        if (v != CloseVerdict::Pending)
            break;
        if (e.unacknowledged > 0)
            all_acked_ms = -1;
        else if (all_acked_ms < 0)
            all_acked_ms = now;
        // A print server that took everything and did not close on its own
        // within the hold is told the end of the data.
        if (e.shutdown_ms < 0 && e.peer_close_ms < 0 && all_acked_ms >= 0 && now - all_acked_ms >= hold_ms) {
            shut_down(data_fd, e);
            progress = Progress(wait_seconds * 1000);
            continue;
        }
        // A print server that closed with everything acknowledged is given
        // the whole grace for a reset: its end, not the wait for progress
        // (which may run out first), says whether the job was taken.
        bool grace = e.peer_close_ms >= 0 && e.unacknowledged == 0;
        if (progress.left() == 0 && !grace)
            break;
        long long wait = grace ? e.peer_close_ms + kCloseGraceMs - now : progress.left();
        if (e.peer_close_ms >= 0 || e.unacknowledged > 0)
            wait = wait < kAckLookMs ? wait : kAckLookMs;
        if (e.shutdown_ms < 0 && e.peer_close_ms < 0 && all_acked_ms >= 0 && all_acked_ms + hold_ms - now < wait)
            wait = all_acked_ms + hold_ms - now;
        closing_wait(data_fd, ir_fd, printer_host, e, wait);
    }
    JobClosing r;
    r.err = e.err;
    r.unacknowledged = e.unacknowledged;
    r.peer_closed = e.peer_close_ms >= 0;
    // A print server silent for the whole wait took the job when it had
    // acknowledged all of it and did not close (it may keep the connection).
    r.taken = v == CloseVerdict::Taken ||
              (v == CloseVerdict::Pending && e.peer_close_ms < 0 && e.unacknowledged == 0);
    trace("End of the job's connection (%s): %lld bytes not acknowledged, %s\n",
          e.err ? strerror(e.err) : r.peer_closed ? "closed" : "time ran out", e.unacknowledged,
          r.taken ? "taken" : "lost");
    return r;
}

bool reset_after_close(int data_fd, long long peer_close_ms, int grace_ms)
{
    for (;;) {
        long long left = peer_close_ms + grace_ms - now_ms();
        if (left <= 0)
            return false;
        // Only an error or hang-up wakes a wait for no events.
        struct pollfd p = {data_fd, 0, 0};
        int n = wait_poll(&p, 1, (int)left);
        if (n < 0 && errno == EINTR) {
            check_signals();
            continue;
        }
        if (n != 0)
            return true;
    }
}

WriteEnd write_block(int fd, const char* data, size_t len, size_t* written, int* err)
{
    int refused_ms = 0;
    while (*written < len) {
        ssize_t n = write(fd, data + *written, len - *written);
        if (n > 0) {
            *written += (size_t)n;
            refused_ms = 0;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            *err = errno;
            return WriteEnd::Failed;
        }
        // No room: wait for it; a device that says it has room and then
        // refuses again is tried again after a pause that grows.
        struct pollfd p = {fd, POLLOUT, 0};
        int r = refused_ms > 0 ? wait_poll(nullptr, 0, refused_ms) : wait_poll(&p, 1, -1);
        if (r < 0 && errno == EINTR)
            return WriteEnd::Interrupted;
        if (r < 0) {
            *err = errno;
            return WriteEnd::Failed;
        }
        refused_ms = refused_ms == 0 ? kRefusedFirstMs
                   : refused_ms * 2 > kRefusedLongestMs ? kRefusedLongestMs : refused_ms * 2;
    }
    return WriteEnd::Done;
}

}  // namespace printpath
