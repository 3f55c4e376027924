// The copy loop and signal clean-up shared by the serial and parallel
// back-ends: a job copied to a locked local printer device.
#pragma once

#include <cstddef>

namespace printpath {

struct BackendDevice {
    const char* program;   // argument 0, first argument of the messages
    const char* path;      // the device
    int fd = -1;
    int in_fd = 0;
    bool serial = false;   // which lock message the clean-up shows
};

// Installs the noting handlers for SIGHUP, SIGINT, SIGQUIT and SIGTERM.
void backend_signals();
// When a signal was noted: the interrupt messages, the lock released, the
// device closed, and the end with status -1.
void backend_check_signal(BackendDevice& d);
// Copies the job in reads of up to block bytes. A failed or short write is
// reported (message 74) and the copy goes on; the result is -1 when any
// write or read failed, else 0.
int backend_copy(BackendDevice& d, size_t block);
// Releases the lock and closes the device (messages 44 and 6); 0 or -1.
int backend_finish(BackendDevice& d);

}  // namespace printpath
