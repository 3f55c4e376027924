// Waiting for the server: pumps the client library's events until the
// caller's condition holds, never longer than a bound.
#pragma once

#include <functional>

#include "client/qvapi.h"

// Longest wait for a reply the client library times out itself: its
// command time-out and a little more.
constexpr long kReplyWaitSeconds = QV_COMMAND_TIMEOUT + 10;

// Pumps until done() is true or seconds have passed; done()'s last answer.
bool pumpUntil(const std::function<bool()>& done, long seconds);
