// A job lost with its connection: the notice that says what is known to be
// lost, the end report and the status the spoolers try again (the verdict
// itself is the delivery loop's, printpath/common/delivery.h).
#pragma once

#include <string>

namespace printpath {

// The line of a lost-connection notice that counts what is known not to
// have been printed.
std::string unprinted_line(long long bytes);

// The job is lost with its connection: the connection closed at once
// (data_fd -1: none), the lost-connection notice (with the count when any
// is known), the end report, and the end of the program with the status the
// spoolers try again.
[[noreturn]] void job_lost(int data_fd, long long unacknowledged);

}  // namespace printpath
