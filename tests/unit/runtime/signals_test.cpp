// Signals: the handlers record, the exit routine runs outside them with the
// signal's text and status; blocking nests; a waiting read ends on a signal.
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

#include "runtime/program_exit.h"
#include "runtime/program_mode.h"
#include "runtime/signals.h"

namespace {

// The exit hooks write marks, so each death test's pattern shows which hooks ran and in what
// order.
void cleanup_note()
{
    std::fputs("cleanup;", stderr);
}
void unregister_note()
{
    std::fputs("unregister;", stderr);
}

// The mode picks the program name in the exit text, for example MODE_MKVNTDEV gives "mkvntdev".
// The hooks are set before the handlers are installed.
void prepare(int mode)
{
    SetProgramModeForTest(mode);
    SetExitHooks({cleanup_note, unregister_note, nullptr, nullptr});
    InstallSignalHandlers();
}

// "recorded;" comes before the exit text, so the handler only records, and the exit happens at
// CheckPendingSignal. Exit code 15 is SIGTERM's number; _exit(99) would show that nothing ended
// the process.
TEST(SignalsDeathTest, TermEndsWithTextAndStatus)
{
    EXPECT_EXIT(
        {
            prepare(MODE_MKVNTDEV);
            raise(SIGTERM);
            std::fputs("recorded;", stderr);
            CheckPendingSignal();
            _exit(99);
        },
        ::testing::ExitedWithCode(15),
        "recorded;mkvntdev has exited due to a signal 15 being received.\ncleanup;unregister;");
}

// The anchored pattern allows nothing on stderr but the two hook marks: SIGINT exits with its
// number, 2, and no text.
TEST(SignalsDeathTest, IntEndsWithoutText)
{
    EXPECT_EXIT(
        {
            prepare(MODE_VNTPRT);
            raise(SIGINT);
            CheckPendingSignal();
            _exit(99);
        },
        ::testing::ExitedWithCode(2), "^cleanup;unregister;$");
}

// Two blocks need two restores. After the inner restore the signal stays pending, and
// CheckPendingSignal does nothing, so "still blocked;" is written. The process ends only once the
// outer restore unblocks SIGTERM.
TEST(SignalsDeathTest, BlockingNests)
{
    EXPECT_EXIT(
        {
            prepare(MODE_MKVNTQUE);
            BlockSignals();
            BlockSignals();
            raise(SIGTERM);
            RestoreSignalMask();
            std::fputs("inner restored;", stderr);
            CheckPendingSignal();
            std::fputs("still blocked;", stderr);
            RestoreSignalMask();
            _exit(99);
        },
        ::testing::ExitedWithCode(15),
        "inner restored;still blocked;mkvntque has exited due to a signal 15 being received.\ncleanup;");
}

// The pipe's write end stays open, so the read would wait forever. The SIGALRM from alarm(1) ends
// it, and the exit carries 14, SIGALRM's number.
TEST(SignalsDeathTest, WaitingReadEnds)
{
    EXPECT_EXIT(
        {
            prepare(MODE_LSVNTPRT);
            int p[2];
            if (pipe(p) != 0)
                _exit(98);
            alarm(1);
            char c;
            SignalAwareRead(p[0], &c, 1);
            _exit(99);
        },
        ::testing::ExitedWithCode(14), "lsvntprt has exited due to a signal 14 being received");
}

// -2 becomes exit status 254, and the anchored pattern shows that only the cleanup hook ran.
TEST(SignalsDeathTest, ServerHostStatusSkipsUnregistration)
{
    EXPECT_EXIT(
        {
            prepare(MODE_CORVANE);
            ProgramExit(-2);
        },
        ::testing::ExitedWithCode(254), "^cleanup;$");
}

// Runs in the test process itself, not in a death-test child, so TERM and INT are put back to
// their defaults at the end.
TEST(Signals, ChildSignalByMode)
{
    prepare(MODE_CORVANE);
    struct sigaction sa;
    sigaction(SIGCHLD, nullptr, &sa);
    EXPECT_EQ(sa.sa_handler, SIG_IGN);
    prepare(MODE_MKVNTDEV);
    sigaction(SIGCHLD, nullptr, &sa);
    EXPECT_EQ(sa.sa_handler, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

}  // namespace
