/* Test helper, preloaded into netsend or netpty: the program's hearing out
   of the print server after a job (its first step turns TCP_NODELAY on)
   begins only once the print server's close has come (at most a minute
   later), the moment a close that arrives between the program's last look
   at the connection and that step comes. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

int setsockopt(int fd, int level, int name, const void* value, socklen_t length)
{
    if (level == IPPROTO_TCP && name == TCP_NODELAY) {
        struct pollfd p = {fd, POLLRDHUP, 0};
        for (int waited = 0; waited < 600 && !(p.revents & (POLLRDHUP | POLLHUP | POLLERR)); waited++)
            poll(&p, 1, 100);
    }
    return (int)syscall(SYS_setsockopt, fd, level, name, value, length);
}
