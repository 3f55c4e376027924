// Refusals read from a UDP socket's error queue (layout in port_refusal.h).
#include "discovery/port_refusal.h"

#include <cstring>
#include <linux/errqueue.h>
#include <netinet/ip_icmp.h>

// IP_RECVERR is set at the IP level; true only when setsockopt succeeds, after which ICMP errors
// for datagrams this socket sent are queued on its error queue.
bool refusals_enable(int fd)
{
    int on = 1;
    return setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on) == 0;
}

bool refusal_of(const msghdr& m, sockaddr_in* destination)
{
    // Without a full sockaddr_in in msg_name the refused destination cannot be known, so the
    // message is not counted as a refusal.
    if (m.msg_name == nullptr || m.msg_namelen < sizeof(sockaddr_in))
        return false;
    sockaddr_in to;
    // Copied out with memcpy rather than read through a cast, so the alignment of the caller's
    // name buffer does not matter.
    std::memcpy(&to, m.msg_name, sizeof to);
    if (to.sin_family != AF_INET)
        return false;
    // Every control message is looked at; the first IP_RECVERR report from ICMP with "destination
    // unreachable, port unreachable" decides. Reports that are too short, from other origins or of
    // other ICMP codes are skipped, and false comes back when none matches.
    for (cmsghdr* c = CMSG_FIRSTHDR(const_cast<msghdr*>(&m)); c != nullptr;
         c = CMSG_NXTHDR(const_cast<msghdr*>(&m), c)) {
        if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR ||
            c->cmsg_len < CMSG_LEN(sizeof(sock_extended_err)))
            continue;
        sock_extended_err e;
        std::memcpy(&e, CMSG_DATA(c), sizeof e);
        if (e.ee_origin == SO_EE_ORIGIN_ICMP && e.ee_type == ICMP_DEST_UNREACH &&
            e.ee_code == ICMP_PORT_UNREACH) {
            *destination = to;
            return true;
        }
    }
    return false;
}

std::vector<sockaddr_in> read_refusals(int fd)
{
    std::vector<sockaddr_in> refused;
    // One report per recvmsg until the queue is empty; reports that are not port refusals are
    // still read, which takes them off the queue.
    for (;;) {
        sockaddr_in name{};
        // Only the name and the control data are used, so a refused datagram longer than 64 bytes
        // is simply cut short here; 256 control bytes leave room for sock_extended_err and the
        // offender address after it.
        unsigned char data[64];
        iovec iov{data, sizeof data};
        alignas(cmsghdr) unsigned char control[256];
        msghdr m{};
        m.msg_name = &name;
        m.msg_namelen = sizeof name;
        m.msg_iov = &iov;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        // MSG_DONTWAIT makes an empty queue return at once instead of blocking; any failure, not
        // only "would block", ends the loop.
        if (recvmsg(fd, &m, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
            // The queue is empty. An error whose report found no room in
            // it is still pending: taken here, so that poll stops showing it.
            int pending = 0;
            socklen_t length = sizeof pending;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length);
            return refused;
        }
        sockaddr_in to;
        if (refusal_of(m, &to))
            refused.push_back(to);
    }
}
