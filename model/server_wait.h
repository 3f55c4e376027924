// Waiting for the server: pumps the client library's events until the
// caller's condition holds, never longer than a bound.
#pragma once

#include <functional>

// Pumps until done() is true or seconds have passed; done()'s last answer.
bool pumpUntil(const std::function<bool()>& done, long seconds);
