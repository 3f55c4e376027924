// The delivery loop: a job sent over its data connection, progress-measured
// waits and their notices, the one read of the printer's side, the close
// verdict, hearing a print server out after its job, and whole writes to
// non-blocking descriptors.
#include "printpath/common/delivery.h"

#include <algorithm>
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
#include "runtime/nls.h"
#include "runtime/outside_text.h"

namespace printpath {

namespace {

// How often acknowledgements are looked at while a wait has nothing else
// to wake it (the kernel tells no event when they grow).
constexpr int kAckLookMs = 50;
// How often a wait for a printer that takes nothing of a job under way
// looks at its acknowledgements.
constexpr int kStallLookMs = 1000;
// Parts of one gathering write of a job's piece.
constexpr int kGatherMax = 512;

// The job under way: its data connection, whether the whole of it went
// out, and whether our sending side is shut (for what a signal says).
struct {
    int fd = -1;
    bool all_out = false;
    bool shut = false;
} under_way;
// Waits between tries of a device that says it has room and then refuses
// the write: from the first to the longest.
constexpr int kRefusedFirstMs = 5;
constexpr int kRefusedLongestMs = 200;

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
    PeerRead got = read_printer_side(fd, -1);
    if (got.side == PeerSide::Closed) {
        e.peer_close_ms = now_ms();
    } else if (got.side == PeerSide::Failed) {
        e.err = got.err;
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

WaitNotices::WaitNotices(int message) : message_(message), since_ms_(now_ms()) {}

void WaitNotices::restart()
{
    began(now_ms());
}

void WaitNotices::began(long long since_ms)
{
    since_ms_ = since_ms;
    told_ = 0;
}

namespace {

// When the notice after told earlier ones is due, from the wait's start.
long long notice_due(long long since_ms, int told)
{
    return since_ms + ((long long)kWaitNoticeFirst + (long long)told * kWaitNoticeEvery) * 1000;
}

}  // namespace

void WaitNotices::check(const std::string& host)
{
    long long now = now_ms();
    if (now < notice_due(since_ms_, told_))
        return;
    int minutes = (int)((now - since_ms_) / 60000);
    trace("Still waiting for %s: %d minutes without progress\n", OutsideText(host).logLine().c_str(), minutes);
    notify_lines({title_line(), message_text(message_, OutsideText(host).logLine().c_str(), minutes)});
    // One notice for a wait that a jump of the clock made long at once.
    while (notice_due(since_ms_, told_) <= now)
        told_++;
}

long long WaitNotices::due_in() const
{
    long long l = notice_due(since_ms_, told_) - now_ms();
    return l > 0 ? l : 0;
}

int watch_stall(int fd, bool pending, long long moved, Progress& taking, WaitNotices& stalled,
                const std::string& host)
{
    if (!pending) {
        stalled.restart();
        return -1;
    }
    long long last = taking.last();
    taking.note(unacknowledged_bytes(fd), moved);
    if (taking.last() != last)
        stalled.restart();
    stalled.check(host);
    return (int)std::min<long long>(stalled.due_in(), kStallLookMs);
}

long long unacknowledged_data(long long queued, bool shut)
{
    return shut && queued > 0 ? queued - 1 : queued;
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
    if (shutdown(fd, SHUT_WR) == 0) {
        e.shutdown_ms = now_ms();
        if (fd == under_way.fd)
            under_way.shut = true;
    } else {
        e.err = errno;
    }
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
    WaitNotices stalled(msg::CATSprinterstalled);
    CloseVerdict v;
    for (;;) {
        check_signals();
        if (e.err == 0 && (e.err = pending_error(data_fd)) != 0)
            e.reset_ms = now_ms();
        e.unacknowledged = unacknowledged_data(unacknowledged_bytes(data_fd), e.shutdown_ms >= 0);
        e.ended = e.shutdown_ms >= 0 && connection_gone(data_fd);
        long long last = progress.last();
        progress.note(e.unacknowledged, 0);
        if (progress.last() != last)
            stalled.restart();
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
        // A print server that has not acknowledged the whole job is waited
        // for without limit: its TCP is there (a paused printer answers
        // with a zero window) until TCP itself says otherwise.
        bool taking = e.unacknowledged > 0;
        if (taking)
            stalled.check(printer_host);
        else
            stalled.restart();
        // A print server that closed with everything acknowledged is given
        // the whole grace for a reset: its end, not the wait for progress
        // (which may run out first), says whether the job was taken.
        bool grace = e.peer_close_ms >= 0 && !taking;
        if (!taking && !grace && progress.left() == 0)
            break;
        long long wait = grace ? e.peer_close_ms + kCloseGraceMs - now
                       : taking ? std::min<long long>(stalled.due_in(), kAckLookMs)
                                : progress.left();
        if (e.peer_close_ms >= 0)
            wait = std::min<long long>(wait, kAckLookMs);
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

PeerRead read_printer_side(int data_fd, int copy_fd)
{
    char rbuf[1024];
    ssize_t n = read(data_fd, rbuf, sizeof rbuf);
    if (n > 0) {
        if (copy_fd >= 0) {
            ssize_t w = write(copy_fd, rbuf, (size_t)n);
            (void)w;  // a reader that does not take it loses it
        }
        printer_response(rbuf, (size_t)n);
        return {PeerSide::Answered, 0};
    }
    if (n == 0) {
        trace("Printer closed the data connection\n");
        return {PeerSide::Closed, 0};
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return {PeerSide::Quiet, 0};
    return {PeerSide::Failed, errno};
}

namespace {

// Sends what the connection takes of the source's pending piece from off
// on, in one gathering write (a connection the print server reset fails it
// with EPIPE, no signal): the bytes taken, or -1 with errno when the
// connection failed.
ssize_t send_piece(int fd, JobSource& source, size_t& off)
{
    struct iovec iov[kGatherMax];
    struct msghdr m = {};
    m.msg_iov = iov;
    m.msg_iovlen = (size_t)source.gather(off, iov, kGatherMax);
    ssize_t n = sendmsg(fd, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
        off += (size_t)n;
        source.sent((size_t)n);
        return n;
    }
    return n < 0 && errno != EAGAIN && errno != EINTR ? -1 : 0;
}

// The whole job went out: the print server is heard out.
Delivery closing(int data_fd, int& ir_fd, const std::string& host, int wait_seconds, int hold_ms)
{
    under_way.all_out = true;
    Delivery d;
    d.closing = close_after_job(data_fd, ir_fd, host, wait_seconds, hold_ms);
    return d;
}

Delivery ended(Delivery::End end, int err)
{
    Delivery d;
    d.end = end;
    d.err = err;
    return d;
}

}  // namespace

Delivery deliver_job(int data_fd, int& ir_fd, int in_fd, const std::string& host, JobSource& source,
                     int wait_seconds, int hold_ms)
{
    under_way.fd = data_fd;
    under_way.all_out = false;
    under_way.shut = false;
    size_t size = 0, off = 0;  // the pending piece, and how much of it went out
    long long moved = 0;       // bytes the connection took since the last look
    Progress taking(0);
    WaitNotices stalled(msg::CATSprinterstalled);
    for (;;) {
        check_signals();
        bool pending = off < size;
        if (!pending && source.input_ended) {
            // The input ended: a trailer the source may give, then the close.
            ssize_t n = source.next_piece(in_fd);
            if (n < 0)
                return ended(Delivery::InputFailed, errno);
            if (n == 0)
                return closing(data_fd, ir_fd, host, wait_seconds, hold_ms);
            size = (size_t)n;
            off = 0;
            continue;
        }
        // Only a wait for the print server counts against it: bytes it
        // took or acknowledged are progress.
        int wait = watch_stall(data_fd, pending, moved, taking, stalled, host);
        moved = 0;
        SenderPoll ps = sender_poll_set(data_fd, ir_fd, in_fd, pending, source.input_ended);
        if (wait_poll(ps.p, ps.count, ps.timeout(wait)) < 0) {
            if (errno == EINTR)
                continue;
            return ended(Delivery::CutShort, errno);
        }
        serve_ir_channel(ps, ir_fd, host);
        if (ps.readable(ps.data)) {
            PeerRead r = read_printer_side(data_fd, -1);
            if (r.side == PeerSide::Closed || r.side == PeerSide::Failed)
                return ended(Delivery::CutShort, r.err);
        }
        if (pending && (ps.p[ps.data].revents & POLLOUT)) {
            ssize_t n = send_piece(data_fd, source, off);
            if (n < 0)
                return ended(Delivery::CutShort, errno);
            moved += n;
        }
        if (!ps.readable(ps.input))
            continue;
        ssize_t n = source.next_piece(in_fd);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return ended(Delivery::InputFailed, errno);
        if (n == 0) {
            source.input_ended = true;
            return closing(data_fd, ir_fd, host, wait_seconds, hold_ms);
        }
        size = (size_t)n;
        off = 0;
        // The connection mostly takes it at once: no wait in between.
        ssize_t sent = send_piece(data_fd, source, off);
        if (sent < 0)
            return ended(Delivery::CutShort, errno);
        moved += sent;
    }
}

bool job_acknowledged_whole()
{
    return under_way.fd >= 0 && under_way.all_out &&
           unacknowledged_data(unacknowledged_bytes(under_way.fd), under_way.shut) == 0;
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
