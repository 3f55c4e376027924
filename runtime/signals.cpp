// Signal handlers that record, the deferred signal exit, nested blocking.
#include "runtime/command_table.h"
#include "runtime/signals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "runtime/program_exit.h"
#include "runtime/program_mode.h"

namespace {

// Holds the first signal caught; a later one is dropped while this is set, so the exit reports the
// first.
volatile sig_atomic_t recorded = 0;
// Self-pipe: the handler writes a byte here so that a poll in SignalAwareRead wakes. Both ends are
// non-blocking, so a full pipe never stalls the handler.
int wakePipe[2] = {-1, -1};
sigset_t handledSignals;
sigset_t savedMask;
// Nesting count: only the outermost BlockSignals changes the mask, and only the matching last
// RestoreSignalMask puts it back.
int blockDepth = 0;

const int terminating[] = {SIGHUP, SIGPIPE, SIGALRM, SIGTERM, SIGVTALRM, SIGPROF, SIGIO};

extern "C" void record_signal(int sig)
{
    // write may change errno, so it is saved and restored for the interrupted code.
    int saved = errno;
    if (recorded == 0)
        recorded = sig;
    if (wakePipe[1] >= 0) {
        char c = 1;
        (void)!write(wakePipe[1], &c, 1);
    }
    errno = saved;
}

void handle(int sig)
{
    struct sigaction sa = {};
    sa.sa_handler = record_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a waiting read returns to check
    sigaction(sig, &sa, nullptr);
    sigaddset(&handledSignals, sig);
}

}  // namespace

void InstallSignalHandlers()
{
    // The pipe is made once. If it cannot be made, signals are still recorded, but reads poll
    // their descriptor alone.
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe[0] = wakePipe[1] = -1;
    sigemptyset(&handledSignals);
    handle(SIGINT);
    handle(SIGQUIT);
    for (int sig : terminating)
        handle(sig);
    DefaultChildSignal();
    KeepSignalAction(SIGILL);
    KeepSignalAction(SIGSEGV);
    KeepSignalAction(SIGBUS);
    SetChildSignalAction();
}

void SetChildSignalAction()
{
    if (RunningCommand().full_manager)
        signal(SIGCHLD, SIG_IGN);
    else
        DefaultChildSignal();
}

void DefaultChildSignal()
{
    signal(SIGCHLD, SIG_DFL);
}

void KeepSignalAction(int sig)
{
    struct sigaction sa;
    if (sigaction(sig, nullptr, &sa) == 0)
        sigaction(sig, &sa, nullptr);
}

void SignalExit(int sig)
{
    // SIGINT and SIGQUIT end quietly; any other signal is named first. The signal number becomes
    // the exit code.
    if (sig != SIGINT && sig != SIGQUIT)
        std::fprintf(stderr, "%s has exited due to a signal %d being received.\n",
                     ProgramName(), sig);
    ProgramExit(sig);
}

void CheckPendingSignal()
{
    // While signals are blocked, a recorded one waits until RestoreSignalMask calls this after the
    // outermost restore.
    if (recorded != 0 && blockDepth == 0)
        SignalExit(recorded);
}

int PendingSignal()
{
    return recorded;
}

int SignalWakeFd()
{
    return wakePipe[0];
}

void BlockSignals()
{
    if (blockDepth++ > 0)
        return;
    // The caller's mask is saved only on the first level, so nested calls cannot overwrite it with
    // the blocked mask.
    if (sigprocmask(SIG_BLOCK, &handledSignals, &savedMask) != 0)
        std::fputs("ERROR: SIG_BLOCK\n", stderr);
}

void RestoreSignalMask()
{
    // An unmatched restore is ignored, which keeps the depth at zero or above.
    if (blockDepth == 0)
        return;
    if (--blockDepth > 0)
        return;
    if (sigprocmask(SIG_SETMASK, &savedMask, nullptr) != 0)
        std::fputs("ERROR: SIG_SETMASK\n", stderr);
    CheckPendingSignal();
}

ssize_t SignalAwareRead(int fd, void* buffer, size_t n)
{
    for (;;) {
        CheckPendingSignal();
        // While the signals are blocked a recorded one waits for the restore.
        bool wake = wakePipe[0] >= 0 && blockDepth == 0;
        struct pollfd p[2] = {{fd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        int r = poll(p, wake ? 2 : 1, -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (wake && (p[1].revents & POLLIN))
            CheckPendingSignal();
        // Hang-up and error events also lead to read, so the caller gets end of file or -1 instead
        // of polling forever.
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            ssize_t got = read(fd, buffer, n);
            if (got < 0 && errno == EINTR)
                continue;
            return got;
        }
    }
}
