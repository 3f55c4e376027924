/* The print-path benchmark's yardsticks: a plain copy loop of 64 KiB reads
 * and writes from standard input (a file, or a pseudo-terminal's master
 * side) to a TCP port of this host, until the input ends; or, with "-" for
 * the port, the same reads alone, the data dropped, and one JSON line at the
 * end: the bytes, the seconds from the first byte to the last, the CPU
 * seconds it used and the times it waited (voluntary context switches).
 *   copyloop PORT | copyloop - */
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Reads standard input to its end (or EIO: a pseudo-terminal's writer is
 * gone) and drops it. */
static int drain(void)
{
    static char buf[65536];
    long long total = 0;
    double first = 0, last = 0;
    for (;;) {
        ssize_t n = read(0, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        last = now();
        if (total == 0)
            first = last;
        total += n;
    }
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    double cpu = (double)ru.ru_utime.tv_sec + (double)ru.ru_stime.tv_sec +
                 ((double)ru.ru_utime.tv_usec + (double)ru.ru_stime.tv_usec) / 1e6;
    printf("{\"bytes\": %lld, \"seconds\": %.6f, \"cpu\": %.3f, \"waits\": %ld}\n", total, last - first,
           cpu, ru.ru_nvcsw);
    return 0;
}

int main(int argc, char** argv)
{
    static char buf[65536];
    struct sockaddr_in sa = {0};
    int s;
    if (argc != 2) {
        fprintf(stderr, "usage: copyloop PORT\n");
        return 2;
    }
    if (argv[1][0] == '-' && argv[1][1] == 0)
        return drain();
    sa.sin_family = AF_INET;
    sa.sin_port = htons((unsigned short)atoi(argv[1]));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0 || connect(s, (struct sockaddr*)&sa, sizeof sa) != 0) {
        perror("copyloop: connect");
        return 1;
    }
    for (;;) {
        ssize_t n = read(0, buf, sizeof buf), off = 0;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) /* the end, or EIO once a pseudo-terminal's writer is gone */
            break;
        while (off < n) {
            ssize_t w = write(s, buf + off, (size_t)(n - off));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                perror("copyloop: write");
                return 1;
            }
            off += w;
        }
    }
    close(s);
    return 0;
}
