// A UDP socket of a fuzz target's own on the loopback, at a free port,
// for a peer the target plays (a management server, a name server).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>

// The socket (non-blocking) and its port; aborts when it cannot be made.
inline int fuzz_loopback_socket(uint16_t* port)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (fd < 0 || bind(fd, (sockaddr*)&at, sizeof at) != 0 ||
        getsockname(fd, (sockaddr*)&at, &length) != 0)
        abort();
    *port = ntohs(at.sin_port);
    return fd;
}
