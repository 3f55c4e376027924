// Waiting for the server: pumps the client library's events until the
// caller's condition holds, never longer than a bound. Bounds are seconds of
// the protocol's time, so they shrink with the library's clock when it runs
// fast (QV_CLIENT_TIME_SCALE).
#pragma once

#include <chrono>
#include <functional>

#include "client/qvapi.h"

// Longest wait for a reply the client library times out itself: its
// command time-out and a little more.
constexpr long kReplyWaitSeconds = QV_COMMAND_TIMEOUT + 10;

using ServerClock = std::chrono::steady_clock;

// The moment that seconds of the protocol's time from now come to.
ServerClock::time_point serverDeadline(long seconds);
// Pumps until done() is true or the deadline has passed; done()'s last answer.
bool pumpUntil(const std::function<bool()>& done, ServerClock::time_point deadline);
// The same for seconds of the protocol's time from now.
bool pumpUntil(const std::function<bool()>& done, long seconds);
