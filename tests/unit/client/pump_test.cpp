// The interrupt hook of the event pump: a signal that interrupts a wait
// reaches the program at once instead of after the wait.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/time.h>
#include <unistd.h>

#include "client/qvapi.h"

namespace {

int hook_calls = 0;
volatile sig_atomic_t alarms = 0;

void count_hook()
{
    hook_calls++;
}

void on_alarm(int)
{
    alarms++;
}

TEST(Pump, InterruptHookRunsWhenASignalEndsTheWait)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    struct sigaction action{}, old{};
    action.sa_handler = on_alarm;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &action, &old), 0);

    qv_set_interrupt_hook(count_hook);
    itimerval timer{};
    timer.it_value.tv_usec = 50000;
    setitimer(ITIMER_REAL, &timer, nullptr);
    hook_calls = 0;
    // Waits on a pipe that never becomes readable, for at most 5 seconds.
    PumpResult rc = qv_process_events(fds[0], 5, 0);
    int e = errno;
    EXPECT_EQ(rc, PumpResult::Failed);
    EXPECT_EQ(e, EINTR);
    EXPECT_EQ(alarms, 1);
    EXPECT_EQ(hook_calls, 2);  // before the wait and after the interruption

    qv_set_interrupt_hook(nullptr);
    timer.it_value.tv_usec = 50000;
    setitimer(ITIMER_REAL, &timer, nullptr);
    hook_calls = 0;
    EXPECT_EQ(qv_process_events(fds[0], 5, 0), PumpResult::Failed);
    EXPECT_EQ(hook_calls, 0);

    sigaction(SIGALRM, &old, nullptr);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
