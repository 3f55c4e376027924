/* The unit tests' clock (test_clock.h): time, clock_gettime and nanosleep
   of the test program itself, which answer from the test's clock while it
   is started and by system call otherwise. Only the test's own thread
   uses it started. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "tests/unit/test_clock.h"

#include <sys/syscall.h>
#include <unistd.h>

static int started;
static long long now_ns;

void test_clock_start(time_t seconds)
{
    now_ns = (long long)seconds * 1000000000LL;
    started = 1;
}

void test_clock_set(time_t seconds)
{
    now_ns = (long long)seconds * 1000000000LL;
}

double test_clock_now(void)
{
    return (double)(now_ns / 1000000000LL) + (double)(now_ns % 1000000000LL) / 1e9;
}

void test_clock_stop(void)
{
    started = 0;
}

time_t time(time_t* out)
{
    time_t t;
    if (started) {
        t = (time_t)(now_ns / 1000000000LL);
    } else {
        struct timespec real;
        syscall(SYS_clock_gettime, CLOCK_REALTIME, &real);
        t = real.tv_sec;
    }
    if (out != NULL)
        *out = t;
    return t;
}

int clock_gettime(clockid_t clock, struct timespec* now)
{
    if (started && clock == CLOCK_MONOTONIC) {
        now->tv_sec = (time_t)(now_ns / 1000000000LL);
        now->tv_nsec = (long)(now_ns % 1000000000LL);
        return 0;
    }
    return (int)syscall(SYS_clock_gettime, clock, now);
}

int nanosleep(const struct timespec* wait, struct timespec* left)
{
    if (started) {
        now_ns += (long long)wait->tv_sec * 1000000000LL + wait->tv_nsec;
        return 0;
    }
    return (int)syscall(SYS_nanosleep, wait, left);
}
