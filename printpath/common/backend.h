// The start, copy loop and signal clean-up shared by the serial and parallel
// back-ends: a job copied to a locked local printer device.
#pragma once

#include <cstddef>
#include <string>
#include <termios.h>

namespace printpath {

struct BackendDevice {
    const char* program;   // argument 0, first argument of the messages
    const char* path;      // the device
    int fd = -1;
    int in_fd = 0;
    bool serial = false;   // which lock message the clean-up shows
};

// Applies the serial line settings, in this order: data bits, parity
// ("none", "even", "odd", "ignore"), output and local flags cleared, flow
// control ("xon_xoff": input flags IXON | IXOFF only; "dtr": hardware flow
// control; anything else: none). -1 for an unknown parity (nothing changed
// for it).
int apply_line_settings(struct termios* t, int bits, const char* parity, const char* protocol);

// Installs the noting handlers for SIGHUP, SIGINT, SIGQUIT and SIGTERM
// (check_signals then shows the interrupt messages, releases the lock,
// closes the device and ends with kStatusNotPrinted) and ignores SIGPIPE.
void backend_signals(BackendDevice& d);
// Copies the job in reads of up to block bytes, each written whole to the
// device (non-blocking, every wait ending on the caught signals). The copy
// stops at the first write that fails, which is said once (message 74,
// naming the device): no later byte follows a gap. 0, or kStatusNotPrinted.
int backend_copy(BackendDevice& d, size_t block);
// Releases the lock and closes the device (messages 44 and 6); 0 or -1.
int backend_finish(BackendDevice& d);

// True when the job file named by "-f" exists; else the message and false.
bool backend_file_exists(const char* program, const char* path);

// The start of a back-end: the signal handlers, the job's input (the file
// when one is named, else standard input), the device opened and locked
// exclusively. 0, or -1 after the message.
int backend_open(BackendDevice& d, const std::string& file);
// The job copied in reads of up to block bytes and the device released:
// the back-end's exit status (0, kStatusNotPrinted after a failed write or
// read, -1 when the device cannot be released).
int backend_run(BackendDevice& d, size_t block);

}  // namespace printpath
