/* Test helper, preloaded into a program under test: its time() runs ahead
   of the real clock by the number of seconds written in the file that
   CLOCKSHIFT_FILE names (read at every call; no file: no shift), so a test
   can let a long wait of the program run out at once. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long shift_seconds(void)
{
    const char* path = getenv("CLOCKSHIFT_FILE");
    long s = 0;
    FILE* f = path ? fopen(path, "r") : NULL;
    if (f != NULL) {
        if (fscanf(f, "%ld", &s) != 1)
            s = 0;
        fclose(f);
    }
    return s;
}

time_t time(time_t* out)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    time_t t = now.tv_sec + shift_seconds();
    if (out != NULL)
        *out = t;
    return t;
}
