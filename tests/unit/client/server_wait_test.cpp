// The bounded wait on the server: its bound is protocol time, so it ends
// sooner while the library's clock runs fast, and at once once its
// condition holds.
#include <gtest/gtest.h>

#include <chrono>

#include "client/qv_internal.h"
#include "client/server_wait.h"

namespace {

TEST(ServerWait, BoundIsProtocolTime)
{
    struct Case {
        const char* what;
        unsigned scale;
        long seconds;
        bool holds;
        double at_least, below;   // seconds of real time the wait takes
    } cases[] = {
        {"condition holds", 1, 60, true, 0.0, 0.5},
        {"real time", 1, 1, false, 0.9, 2.5},
        {"fast clock: the load's 360 s in 1.2 s", 300, 360, false, 1.1, 2.8},
    };
    for (const Case& c : cases) {
        qv_set_clock(nullptr);
        qv_set_time_scale(c.scale);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(pumpUntil([&] { return c.holds; }, c.seconds), c.holds) << c.what;
        double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(took, c.at_least) << c.what;
        EXPECT_LT(took, c.below) << c.what;
        qv_set_time_scale(1);
    }
}

}  // namespace
