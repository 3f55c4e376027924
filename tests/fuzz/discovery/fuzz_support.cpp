// Common parts of the discovery fuzz targets.
#include "fuzz_support.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "discovery/npa_client.h"

namespace {
// The clock counts the milliseconds that fuzz_advance adds; it starts at this fixed value, and
// fuzz_clock_reset puts it back there so that each input can start from the same time.
constexpr long long kStart = 1000000;
long long now = kStart;
}  // namespace

void fuzz_own_network(const char* target)
{
    // A new network namespace needs privilege; without it the target exits with status 1 and a
    // message rather than aborting.
    if (unshare(CLONE_NEWNET) != 0) {
        std::fprintf(stderr, "%s needs root: it runs in a network of its own\n", target);
        std::exit(1);
    }
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    // A new network namespace has only its loopback, and that is down; the flags are read first so
    // that setting IFF_UP keeps the others.
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    if (fd < 0 || ioctl(fd, SIOCGIFFLAGS, &ifr) != 0)
        abort();
    ifr.ifr_flags |= IFF_UP;
    if (ioctl(fd, SIOCSIFFLAGS, &ifr) != 0)
        abort();
    close(fd);
}

int fuzz_udp_socket(uint16_t port, sockaddr_in* addr)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        abort();
    if (addr != nullptr)
        *addr = fuzz_socket_address(fd);
    return fd;
}

sockaddr_in fuzz_socket_address(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool fuzz_readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    // Waits up to 1000 ms; a timeout or an error gives false.
    return poll(&p, 1, 1000) > 0;
}

void fuzz_drain(int fd)
{
    char buf[2048];
    // MSG_DONTWAIT makes recv fail once the queue is empty, which ends the loop; each datagram is
    // taken whole, cut at 2048 bytes.
    while (recv(fd, buf, sizeof buf, MSG_DONTWAIT) >= 0) {
    }
}

long long fuzz_clock()
{
    return now;
}

void fuzz_clock_reset()
{
    now = kStart;
}

void fuzz_advance(long long ms)
{
    now += ms;
    // The step runs after the move, so timers due by the new time fire.
    npa_timer_step();
}

bool fuzz_npa_settle()
{
    // A command is tried five times, 5 s apart; a begun reply expires
    // after 30 s. A callback may queue a few commands more.
    for (int step = 0; step < 200; ++step) {
        // Each pass jumps 30001 ms, past the 30 s reply expiry and past a 5 s retry.
        if (npa_timer_step() == 0)
            return true;
        now += 30001;
    }
    return false;
}

bool FuzzRecords::next(FuzzRecord& record)
{
    // A record needs its 3 header bytes; fewer left ends the input.
    if (size_ - at_ < 3)
        return false;
    record.control = data_[at_];
    // For example, bytes 01 00 05 give control 1 and length 5; with only 2 bytes left, size
    // becomes 2.
    size_t n = size_t(data_[at_ + 1]) << 8 | data_[at_ + 2];
    at_ += 3;
    if (n > size_ - at_)
        n = size_ - at_;
    record.data = data_ + at_;
    record.size = n;
    at_ += n;
    return true;
}
