/* Test helper, preloaded into a program under test: its time() runs ahead
   of the real clock by the number of seconds written in the file that
   CLOCKSHIFT_FILE names, and its monotonic clock (clock_gettime of
   CLOCK_MONOTONIC) by those in the file CLOCKSHIFT_MONOTONIC_FILE names
   (read at every call; no file: no shift), so a test can let a long wait
   of the program run out at once. The real clocks are read by system
   call, under the sanitizers' own clock_gettime too. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

/* The seconds written in the file the environment variable names; read
   by system calls alone (no allocation), since a sanitizer's start-up
   reads the clock before its allocator is ready. */
static long shift_seconds_of(const char* variable)
{
    const char* path = getenv(variable);
    char text[32] = {0};
    long fd = path ? syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return 0;
    long n = syscall(SYS_read, fd, text, sizeof text - 1);
    syscall(SYS_close, fd);
    return n > 0 ? strtol(text, NULL, 10) : 0;
}

int clock_gettime(clockid_t clock, struct timespec* now)
{
    long rc = syscall(SYS_clock_gettime, clock, now);
    if (rc == 0 && clock == CLOCK_MONOTONIC)
        now->tv_sec += shift_seconds_of("CLOCKSHIFT_MONOTONIC_FILE");
    return (int)rc;
}

time_t time(time_t* out)
{
    struct timespec now;
    syscall(SYS_clock_gettime, CLOCK_REALTIME, &now);
    time_t t = now.tv_sec + shift_seconds_of("CLOCKSHIFT_FILE");
    if (out != NULL)
        *out = t;
    return t;
}
