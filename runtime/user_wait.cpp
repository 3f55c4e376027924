// The running total of time spent waiting for the user's keys.
#include "runtime/user_wait.h"

namespace {

std::chrono::steady_clock::duration total{};

}  // namespace

std::chrono::steady_clock::duration UserWaitTime()
{
    return total;
}

UserWaitClock::UserWaitClock() : start_(std::chrono::steady_clock::now()) {}

UserWaitClock::~UserWaitClock()
{
    total += std::chrono::steady_clock::now() - start_;
}
