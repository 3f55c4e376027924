// Refusals from a socket's error queue: which reports count as a refusal
// of the port (built messages), and the kernel's own report of a datagram
// sent to a closed port on the loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/errqueue.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <unistd.h>

#include "discovery/port_refusal.h"

namespace {

sockaddr_in address(const char* ip, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

// One message of the error queue as the kernel lays it out.
struct Report {
    bool named = true;
    sa_family_t family = AF_INET;
    int level = SOL_IP;
    int type = IP_RECVERR;
    uint8_t origin = SO_EE_ORIGIN_ICMP;
    uint8_t icmp_type = ICMP_DEST_UNREACH;
    uint8_t icmp_code = ICMP_PORT_UNREACH;
    bool truncated = false;
};

bool read_report(const Report& r, sockaddr_in* destination)
{
    sockaddr_in name = address("192.0.2.7", 161);
    name.sin_family = r.family;
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(sock_extended_err) +
                                                      sizeof(sockaddr_in))] = {};
    msghdr m{};
    if (r.named) {
        m.msg_name = &name;
        m.msg_namelen = sizeof name;
    }
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = r.level;
    c->cmsg_type = r.type;
    c->cmsg_len = r.truncated ? CMSG_LEN(4) : CMSG_LEN(sizeof(sock_extended_err) + sizeof(sockaddr_in));
    sock_extended_err e{};
    e.ee_errno = ECONNREFUSED;
    e.ee_origin = r.origin;
    e.ee_type = r.icmp_type;
    e.ee_code = r.icmp_code;
    std::memcpy(CMSG_DATA(c), &e, sizeof e);
    sockaddr_in offender = address("198.51.100.1", 0);
    std::memcpy(CMSG_DATA(c) + sizeof e, &offender, sizeof offender);
    return refusal_of(m, destination);
}

TEST(PortRefusal, OnlyPortUnreachableIsARefusal)
{
    auto with = [](auto change) {
        Report r;
        change(r);
        return r;
    };
    const struct {
        const char* name;
        Report report;
        bool refused;
    } cases[] = {
        {"port unreachable", Report{}, true},
        {"host unreachable", with([](Report& r) { r.icmp_code = ICMP_HOST_UNREACH; }), false},
        {"filtered", with([](Report& r) { r.icmp_code = ICMP_PKT_FILTERED; }), false},
        {"time exceeded", with([](Report& r) { r.icmp_type = ICMP_TIME_EXCEEDED; }), false},
        {"local error", with([](Report& r) { r.origin = SO_EE_ORIGIN_LOCAL; }), false},
        {"no destination", with([](Report& r) { r.named = false; }), false},
        {"destination of another family", with([](Report& r) { r.family = AF_INET6; }), false},
        {"another control message", with([](Report& r) { r.type = IP_TTL; }), false},
        {"another level", with([](Report& r) { r.level = SOL_SOCKET; }), false},
        {"report cut short", with([](Report& r) { r.truncated = true; }), false},
    };
    for (const auto& c : cases) {
        sockaddr_in to{};
        EXPECT_EQ(read_report(c.report, &to), c.refused) << c.name;
        if (c.refused) {
            // The destination of the refused datagram, not the sender of the
            // report.
            EXPECT_EQ(to.sin_addr.s_addr, address("192.0.2.7", 161).sin_addr.s_addr) << c.name;
            EXPECT_EQ(ntohs(to.sin_port), 161) << c.name;
        }
    }
}

int udp_socket(sockaddr_in* bound)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = address("127.0.0.1", 0);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    if (bound != nullptr)
        *bound = a;
    return fd;
}

// One unconnected socket sends to a closed port and to a silent one: the
// closed one is reported, by its address and port, and once the reports
// are read the socket receives and sends without an error.
TEST(PortRefusal, TheKernelReportsTheClosedDestination)
{
    sockaddr_in closed{}, silent{};
    close(udp_socket(&closed));
    int quiet = udp_socket(&silent);
    int fd = udp_socket(nullptr);
    ASSERT_TRUE(refusals_enable(fd));
    // (The silent one first: the refusal, which comes back at once on the
    // loopback, leaves its error on the socket for the next send.)
    for (const sockaddr_in& to : {silent, closed})
        ASSERT_EQ(sendto(fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 1);
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1) << "no report of the refusal";
    EXPECT_TRUE(p.revents & POLLERR);
    std::vector<sockaddr_in> refused = read_refusals(fd);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].sin_addr.s_addr, closed.sin_addr.s_addr);
    EXPECT_EQ(refused[0].sin_port, closed.sin_port);
    char c;
    EXPECT_EQ(recv(fd, &c, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(sendto(fd, "y", 1, 0, reinterpret_cast<const sockaddr*>(&silent), sizeof silent), 1);
    EXPECT_TRUE(read_refusals(fd).empty());
    close(fd);
    close(quiet);
}

}  // namespace
