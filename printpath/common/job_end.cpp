// The end of a job's data connection: the print server heard out after the
// end of the job, the reset that may follow its close, and the lost job.
#include "printpath/common/job_end.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

#include "printpath/common/connect.h"
#include "printpath/common/notice.h"
#include "printpath/common/program.h"
#include "printpath/common/sender.h"
#include "printpath/common/settings.h"
#include "runtime/nls.h"

namespace printpath {

namespace {

long long now_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// What the print server never acknowledged of the data, the sending side
// shut down: the kernel's count then holds the end-of-data mark (FIN) while
// it is unacknowledged, which is acknowledged last.
long long unacknowledged_data(int fd)
{
    long long queued = unacknowledged_bytes(fd);
    return queued > 0 ? queued - 1 : 0;
}

// Whether the print server closed its side (or the connection failed)
// already; err is the connection's error, if any.
bool closed_already(int fd, int* err)
{
    struct pollfd p = {fd, POLLRDHUP, 0};
    if (wait_poll(&p, 1, 0) <= 0)
        return false;
    socklen_t len = sizeof *err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, err, &len) != 0)
        *err = errno;
    return true;
}

// Reads what the print server says until it closes the connection (closed
// set) or it fails, at most until deadline; the error that ended it, or 0.
int hear_out(int data_fd, int& ir_fd, const std::string& printer_host, long long deadline, bool* closed)
{
    for (;;) {
        check_signals();
        long long left = deadline - now_ms();
        if (left <= 0)
            return 0;
        SenderPoll ps = sender_poll_set(data_fd, ir_fd, -1, false, true);
        int n = wait_poll(ps.p, ps.count, ps.timeout((int)left));
        if (n < 0 && errno != EINTR)
            return errno;
        if (n <= 0)
            continue;
        serve_ir_channel(ps, ir_fd, printer_host);
        if (!ps.readable(ps.data))
            continue;
        ssize_t got = read_printer_side(data_fd, -1);
        if (got == 0) {
            *closed = true;
            return 0;
        }
        if (got < 0 && errno != EAGAIN && errno != EINTR)
            return errno;
    }
}

}  // namespace

JobClosing close_after_job(int data_fd, int& ir_fd, const std::string& printer_host, int seconds)
{
    JobClosing r;
    if (closed_already(data_fd, &r.err)) {
        // The print server closed its side as the job's data ended: it took
        // the job when it had acknowledged every byte and resets nothing.
        r.unacknowledged = unacknowledged_bytes(data_fd);
        if (r.err == 0 && r.unacknowledged == 0 && reset_follows(data_fd, kCloseWatchMs))
            r.err = ECONNRESET;
        r.taken = r.err == 0 && r.unacknowledged == 0;
        trace("The print server closed the connection first (%s): %lld bytes not acknowledged\n",
              r.err ? strerror(r.err) : "closed", r.unacknowledged);
        return r;
    }
    bool closed = false;
    if (shutdown(data_fd, SHUT_WR) != 0)
        r.err = errno;
    else
        r.err = hear_out(data_fd, ir_fd, printer_host, now_ms() + seconds * 1000LL, &closed);
    r.unacknowledged = unacknowledged_data(data_fd);
    // A print server that read up to the end of the data acknowledged it
    // before or with its own close; one whose close did not acknowledge it
    // closed before the end reached it.
    if (closed)
        r.taken = r.err == 0 && unacknowledged_bytes(data_fd) == 0;
    else
        r.taken = r.err == 0 && r.unacknowledged == 0;
    trace("End of the job's connection (%s): %lld bytes not acknowledged\n",
          r.err ? strerror(r.err) : closed ? "closed" : "time ran out", r.unacknowledged);
    return r;
}

bool reset_follows(int data_fd, int ms)
{
    long long deadline = now_ms() + ms;
    for (;;) {
        long long left = deadline - now_ms();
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

std::string unprinted_line(long long bytes)
{
    return message_text(msg::CATSdatalost, bytes);
}

void job_lost(int data_fd, long long unacknowledged)
{
    if (data_fd >= 0)
        close_at_once(data_fd);
    std::vector<std::string> more;
    if (unacknowledged > 0)
        more.push_back(unprinted_line(unacknowledged));
    connection_lost_notice(more);
    end_report();
    program_exit(kStatusNotPrinted);
}

}  // namespace printpath
