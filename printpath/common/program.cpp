// Exit routine, signal noting and interruptible sleeps.
#include "printpath/common/program.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "printpath/common/mailer.h"

namespace printpath {

namespace {

volatile sig_atomic_t noted_signal = 0;
sigset_t noting_signals;  // the signals install_signal_handlers notes
std::string device_link;
int (*signal_status)(int) = nullptr;

void note_signal(int sig)
{
    // Only the first signal is kept, so the exit status comes from it.
    if (noted_signal == 0)
        noted_signal = sig;
}

}  // namespace

void program_exit(int status)
{
    if (!device_link.empty())
        unlink(device_link.c_str());
    start_waiting_mails();
    // O_NONBLOCK belongs to the open file description, which other holders of standard input and
    // output share, so blocking mode is restored before leaving.
    set_nonblocking(0, false);
    set_nonblocking(1, false);
    std::fflush(nullptr);
    std::exit(status);
}

void set_device_link(const std::string& path)
{
    device_link = path;
}

void install_signal_handlers(const int* signals)
{
    struct sigaction sa = {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a waiting call returns with EINTR
    for (const int* s = signals; *s != 0; s++) {
        sigaction(*s, &sa, nullptr);
        // This set is the mask that wait_poll holds between its check and ppoll.
        sigaddset(&noting_signals, *s);
    }
}

int wait_poll(struct pollfd* fds, nfds_t count, int timeout_ms)
{
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &noting_signals, &old);
    // The signals are blocked before the check, so one that arrives after it stays pending, and
    // ppoll, which waits with the old mask, returns EINTR at once.
    if (noted_signal != 0) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        check_signals();
    }
    // 1500 ms gives {1, 500000000}; a negative timeout waits with no limit.
    struct timespec ts = {timeout_ms / 1000, (long)(timeout_ms % 1000) * 1000000L};
    int r = ppoll(fds, count, timeout_ms < 0 ? nullptr : &ts, &old);
    // errno is kept across the mask restore, so the caller sees ppoll's error.
    int err = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return r;
}

void set_signal_status(int (*status_of)(int))
{
    signal_status = status_of;
}

void check_signals()
{
    int sig = noted_signal;
    // Without a status function the program ends with -1.
    if (sig != 0)
        program_exit(signal_status ? signal_status(sig) : -1);
}

void pause_seconds(int seconds)
{
    struct timespec left = {seconds, 0};
    // nanosleep leaves the unslept time in left, so an interrupted sleep goes on for only what
    // remains.
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
        check_signals();
    check_signals();
    serve_mailers();  // mailers that ended meanwhile
}

int set_nonblocking(int fd, bool on)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0)
        return -1;
    int want = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    // When the flag is already as wanted, no F_SETFL call is made.
    if (want == flags)
        return 0;
    return fcntl(fd, F_SETFL, want);
}

}  // namespace printpath
