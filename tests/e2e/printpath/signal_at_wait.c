/* Test helper, preloaded into a print-path program: the signal whose number
   SIGNAL_AT_WAIT gives is raised once, just before the program's first
   wait without a time-out (poll or ppoll), which then goes on by system
   call. A program that checks for a noted signal before such a wait and
   then waits without the signal held stays in the wait: this is the moment
   a signal that arrives between the check and the wait comes. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

static int raised;

/* Raises the signal at the main thread's first wait without a time-out
   (the other threads of the program hold every signal). */
static void raise_once(int endless)
{
    const char* number = getenv("SIGNAL_AT_WAIT");
    if (!endless || raised || !number || syscall(SYS_gettid) != getpid())
        return;
    raised = 1;
    raise(atoi(number));
}

int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask)
{
    raise_once(timeout == NULL);
    return (int)syscall(SYS_ppoll, fds, count, timeout, mask, _NSIG / 8);
}

int poll(struct pollfd* fds, nfds_t count, int timeout_ms)
{
    raise_once(timeout_ms < 0);
    struct timespec ts = {timeout_ms / 1000, (long)(timeout_ms % 1000) * 1000000L};
    return (int)syscall(SYS_ppoll, fds, count, timeout_ms < 0 ? NULL : &ts, NULL, _NSIG / 8);
}
