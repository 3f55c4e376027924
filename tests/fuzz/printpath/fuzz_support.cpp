// Common set-up of the print path's fuzz targets.
#include "fuzz_support.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "runtime/nls.h"

void fuzz_setup()
{
    // Set only after the table is filled, so every later call returns without filling it again.
    static bool done = false;
    if (!done) {
        NLSFillTable();
        done = true;
    }
}

FuzzSockets::FuzzSockets(int type)
{
    // A failed pair aborts the run, since no target can go on without both ends.
    if (socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, fd) != 0)
        abort();
}

FuzzSockets::~FuzzSockets()
{
    close(fd[0]);
    close(fd[1]);
}

void fuzz_drain(int fd)
{
    char buf[4096];
    // MSG_DONTWAIT makes recv fail once nothing is queued, and it returns 0 once the other end has
    // closed; either ends the loop instead of blocking.
    while (recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
}
