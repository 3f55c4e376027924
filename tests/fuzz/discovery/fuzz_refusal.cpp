// Fuzz target of lanscout's reading of refusals (port_refusal.h). In a
// network of its own (it needs root), a UDP socket with refusals enabled,
// as the probes' is, gets ICMP errors that a raw socket sends, one per
// input record: the record's control byte is the ICMP type; its data the
// code (byte 0), the destination of the quoted datagram (bytes 1 to 4 the
// address, 5 and 6 the port) and the bytes quoted after its UDP header
// (the rest); the quoted datagram came from the probes' socket. What the
// kernel queues, read_refusals takes: every refusal it reports is a port
// unreachable (type 3, code 3) of a quoted destination.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "discovery/port_refusal.h"
#include "fuzz_support.h"

namespace {

int probes = -1, raw = -1;
uint16_t probesPort = 0;

void openSockets()
{
    if (probes >= 0)
        return;
    fuzz_own_network("fuzz_discovery_refusal");
    probes = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    socklen_t length = sizeof any;
    if (probes < 0 || bind(probes, (sockaddr*)&any, sizeof any) != 0 ||
        getsockname(probes, (sockaddr*)&any, &length) != 0 || !refusals_enable(probes))
        abort();
    probesPort = any.sin_port;
    raw = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (raw < 0)
        abort();
}

uint16_t checksum(const unsigned char* d, size_t n)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < n; i += 2)
        sum += uint32_t(d[i]) << 8 | d[i + 1];
    if (n & 1)
        sum += uint32_t(d[n - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

// Sends the ICMP error of a record; the quoted destination in *to.
void sendError(const FuzzRecord& r, sockaddr_in* to)
{
    unsigned char head[7] = {};
    std::memcpy(head, r.data, r.size < sizeof head ? r.size : sizeof head);
    const unsigned char* rest = r.data + (r.size < sizeof head ? r.size : sizeof head);
    const size_t restSize = r.size < sizeof head ? 0 : r.size - sizeof head;
    *to = sockaddr_in{};
    to->sin_family = AF_INET;
    std::memcpy(&to->sin_addr, head + 1, 4);
    std::memcpy(&to->sin_port, head + 5, 2);
    // ICMP header, the quoted IPv4 header (from the loopback to the
    // destination, UDP) and UDP header (from the probes' port).
    std::vector<unsigned char> p(8 + 20 + 8, 0);
    p[0] = r.control;
    p[1] = head[0];
    unsigned char* ip = &p[8];
    ip[0] = 0x45;
    const uint16_t total = uint16_t(20 + 8 + restSize);
    ip[2] = uint8_t(total >> 8), ip[3] = uint8_t(total);
    ip[8] = 64;
    ip[9] = IPPROTO_UDP;
    const uint32_t loopback = htonl(INADDR_LOOPBACK);
    std::memcpy(ip + 12, &loopback, 4);
    std::memcpy(ip + 16, &to->sin_addr, 4);
    unsigned char* udp = ip + 20;
    std::memcpy(udp, &probesPort, 2);
    std::memcpy(udp + 2, &to->sin_port, 2);
    const uint16_t udpLength = uint16_t(8 + restSize);
    udp[4] = uint8_t(udpLength >> 8), udp[5] = uint8_t(udpLength);
    p.insert(p.end(), rest, rest + restSize);
    const uint16_t sum = checksum(p.data(), p.size());
    p[2] = uint8_t(sum >> 8), p[3] = uint8_t(sum);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = loopback;
    sendto(raw, p.data(), p.size(), 0, (sockaddr*)&local, sizeof local);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    openSockets();
    read_refusals(probes);
    std::multiset<std::pair<uint32_t, uint16_t>> refusable;
    FuzzRecords records(data, size);
    FuzzRecord r;
    for (int n = 0; n < 64 && records.next(r); ++n) {
        sockaddr_in to;
        sendError(r, &to);
        if (r.control == ICMP_DEST_UNREACH && r.size > 0 && r.data[0] == ICMP_PORT_UNREACH)
            refusable.insert({to.sin_addr.s_addr, to.sin_port});
    }
    for (const sockaddr_in& refused : read_refusals(probes)) {
        auto at = refusable.find({refused.sin_addr.s_addr, refused.sin_port});
        if (refused.sin_family != AF_INET || at == refusable.end())
            abort();
        refusable.erase(at);
    }
    return 0;
}
