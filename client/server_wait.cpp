// The bounded wait on the server's replies.
#include "client/server_wait.h"

#include <chrono>

#include "client/qvapi.h"

bool pumpUntil(const std::function<bool()>& done, long seconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() >= deadline)
            return done();
        // A slice of the wait: a datagram or a timer of the library ends it
        // sooner.
        qv_process_events(-1, 0, 100000);
    }
    return true;
}
