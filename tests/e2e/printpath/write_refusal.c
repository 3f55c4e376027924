/* Test helper, preloaded into a program under test: a device that refuses
   writes for a while. Writes to the file WRITE_REFUSAL_PATH names take the
   first WRITE_REFUSAL_AFTER bytes (a write that crosses the mark is cut
   there), then the next WRITE_REFUSAL_CALLS writes fail with the errno
   WRITE_REFUSAL_ERRNO gives (EIO by default), then writes go through. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static long long taken;   /* bytes the device took */
static long refused;      /* writes refused so far */

static long setting(const char* variable, long fallback)
{
    const char* text = getenv(variable);
    return text != NULL && *text != '\0' ? strtol(text, NULL, 10) : fallback;
}

/* Whether fd is the device the environment names. */
static int is_device(int fd)
{
    const char* path = getenv("WRITE_REFUSAL_PATH");
    struct stat want, got;
    if (path == NULL || stat(path, &want) != 0 || fstat(fd, &got) != 0)
        return 0;
    return want.st_dev == got.st_dev && want.st_ino == got.st_ino;
}

ssize_t write(int fd, const void* buf, size_t count)
{
    if (count > 0 && is_device(fd)) {
        long long after = setting("WRITE_REFUSAL_AFTER", 0);
        if (taken >= after && refused < setting("WRITE_REFUSAL_CALLS", 0)) {
            refused++;
            errno = (int)setting("WRITE_REFUSAL_ERRNO", EIO);
            return -1;
        }
        if (taken < after && (long long)count > after - taken)
            count = (size_t)(after - taken);
    }
    long n = syscall(SYS_write, fd, buf, count);
    if (n > 0 && is_device(fd))
        taken += n;
    return (ssize_t)n;
}
