// Exit routine and signal handling of the print-path programs. Handlers
// only note the signal; the programs check for it after every wait and leave
// through program_exit, which removes a device link, starts the mails still
// waiting for a mailer and restores blocking mode on standard input and
// output.
#pragma once

#include <csignal>
#include <poll.h>
#include <string>

namespace printpath {

// The status of a job that did not reach the print server whole: the one
// both spoolers try again (LPRng's JFAIL, BSD lpd's reprint). Errors that a
// second try cannot mend (options, the server host file, the Corvane
// server's refusals) end with -1.
constexpr int kStatusNotPrinted = 1;

[[noreturn]] void program_exit(int status);

// The link that program_exit removes (empty: none).
void set_device_link(const std::string& path);

// Installs the noting handler for each signal of the list (ended by 0).
void install_signal_handlers(const int* signals);
// The status a noted signal ends the program with; by default -1.
void set_signal_status(int (*status_of)(int signal));
// Ends the program when a signal was noted.
void check_signals();
// poll() for the program's waits: the signals of install_signal_handlers
// are held from the last check until the wait has begun (ppoll), so that
// one arriving in between ends the wait with EINTR instead of being
// noticed only when something else wakes it.
int wait_poll(struct pollfd* fds, nfds_t count, int timeout_ms);

// Sleeps, ending the program when a signal arrives meanwhile (and
// collecting the mailers that end).
void pause_seconds(int seconds);

// Switches a descriptor into or out of non-blocking mode.
int set_nonblocking(int fd, bool on);

}  // namespace printpath
