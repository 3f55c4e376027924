// The bounded wait on the server's replies.
#include "client/server_wait.h"

#include "client/qvapi.h"

ServerClock::time_point serverDeadline(long seconds)
{
    unsigned s = seconds > 0 ? unsigned(seconds) : 0;
    return ServerClock::now() + std::chrono::milliseconds(qv_real_ms(s));
}

bool pumpUntil(const std::function<bool()>& done, ServerClock::time_point deadline)
{
    while (!done()) {
        if (ServerClock::now() >= deadline)
            return done();
        // A slice of the wait: a datagram or a timer of the library ends it
        // sooner.
        qv_process_events(-1, 0, 100000);
    }
    return true;
}

bool pumpUntil(const std::function<bool()>& done, long seconds)
{
    return pumpUntil(done, serverDeadline(seconds));
}
