// Probe bound and burst spacing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "discovery/probe_loop.h"

namespace {

TEST(ProbeLoop, BoundIsTheOpenableDescriptorsLessFour)
{
    EXPECT_EQ(compute_max_connections(20), 16);
    EXPECT_EQ(compute_max_connections(240), 236);
    // With few descriptors left the count stops there: a child process with
    // a low hard limit (the soft limit is raised to it first).
    pid_t pid = fork();
    if (pid == 0) {
        rlimit rl{30, 30};
        setrlimit(RLIMIT_NOFILE, &rl);
        int open_now = 0;
        for (int fd = 0; fd < 30; ++fd)
            if (fcntl(fd, F_GETFD) != -1)
                ++open_now;
        _exit(compute_max_connections(240) == 30 - open_now - 4 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ProbeLoop, BurstSpacing)
{
    struct Case {
        long timeout_us;
        int retries;
        long want;
    } cases[] = {
        {3000000, 4, 1000},   // the defaults: one second apart
        {1000000, 0, 200},
        {1000000, 1, 400},
        {5000000, 0, 1000},
        {1000, 0, 1},
        {0, 0, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(burst_interval_ms(c.timeout_us, c.retries), c.want)
            << c.timeout_us << "," << c.retries;
}

}  // namespace
