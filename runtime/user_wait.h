// The time a program has spent waiting for its user's keys, so that the
// time-outs of work done meanwhile (loading the printers) do not count it.
#pragma once

#include <chrono>

// Time spent so far blocked on the user's input.
std::chrono::steady_clock::duration UserWaitTime();

// Counts the time from its making to its end as time waiting for the user.
class UserWaitClock {
public:
    UserWaitClock();
    ~UserWaitClock();
    UserWaitClock(const UserWaitClock&) = delete;
    UserWaitClock& operator=(const UserWaitClock&) = delete;

private:
    std::chrono::steady_clock::time_point start_;
};
