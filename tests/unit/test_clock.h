// A clock that unit tests set and that only the code's own waits move on:
// linked into a test program, it stands in for time(), the monotonic clock
// and nanosleep while a test has it started, and passes them through to the
// system otherwise.
#pragma once

#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

// From now on time() gives these seconds, CLOCK_MONOTONIC reads them too,
// and a nanosleep returns at once, the clock moved on by its time.
void test_clock_start(time_t seconds);
// Moves the started clock to these seconds.
void test_clock_set(time_t seconds);
// The started clock's seconds, with their fraction.
double test_clock_now(void);
// Back to the system's clocks and sleeps.
void test_clock_stop(void);

#ifdef __cplusplus
}
#endif
