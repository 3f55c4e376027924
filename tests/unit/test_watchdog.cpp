// A bound on each unit test: a test that has not ended within its bound is
// named on standard error and the program ends, so a hang (a wait that a
// broken verdict never ends) fails as itself, well before ctest's limit.
// The clock is the kernel's own, read past tests/unit/test_clock.c.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Seconds one test may take; CORVANE_UNIT_TEST_BOUND overrides it.
constexpr long kDefaultBound = 120;

// The kernel's monotonic clock, which a test's own clock never moves.
double watchdog_now()
{
    struct timespec now {};
    syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One second of the kernel's time, past any test clock.
void watchdog_pause()
{
    struct timespec second {1, 0};
    syscall(SYS_nanosleep, &second, nullptr);
}

class Watchdog : public testing::EmptyTestEventListener {
public:
    // The watching thread takes no signal: those the tests send or block
    // stay the main thread's.
    explicit Watchdog(long bound) : bound_(bound)
    {
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        std::thread([this] { watch(); }).detach();
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }

    void OnTestStart(const testing::TestInfo& info) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        name_ = std::string(info.test_suite_name()) + "." + info.name();
        started_ = watchdog_now();
        running_ = true;
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        running_ = false;
    }

private:
    // Looks once a second; names the test and ends the program past the bound.
    void watch()
    {
        for (;;) {
            watchdog_pause();
            std::lock_guard<std::mutex> hold(lock_);
            if (running_ && watchdog_now() - started_ > static_cast<double>(bound_)) {
                std::fprintf(stderr, "\n%s did not end within %ld s: it waits for something that "
                                     "never comes (a hang, not a slow machine)\n",
                             name_.c_str(), bound_);
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    long bound_;
    std::mutex lock_;
    std::string name_;
    double started_ = 0;
    bool running_ = false;
};

// Registers the watchdog before main runs the tests.
const bool registered = [] {
    long bound = kDefaultBound;
    if (const char* given = std::getenv("CORVANE_UNIT_TEST_BOUND"))
        bound = std::strtol(given, nullptr, 10) > 0 ? std::strtol(given, nullptr, 10) : bound;
    testing::UnitTest::GetInstance()->listeners().Append(new Watchdog(bound));
    return true;
}();

}  // namespace
