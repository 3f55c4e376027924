// Fuzz target of lanscout's probe of one address as the replies come: the
// SNMP agent's answers to the adapter, printer-name, system and JetDirect
// requests and the print server's NPA answers. It runs in a network of its
// own (it needs root), where it is the agent on UDP 161 of 127.0.0.1 and
// the print server on UDP 9300. The input is records: an even control byte
// answers the agent's last request (the bytes: error status, error index,
// then the variable bindings as they stand in the message), an odd one
// sends the bytes as one NPA datagram from the print server. Then every
// deadline passes. The probe ends exactly once, and what it records is a
// printer port of a known type with a text of at most 256 bytes.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "discovery/identify.h"
#include "discovery/mib_file.h"
#include "discovery/npa_client.h"
#include "discovery/settings.h"
#include "discovery/snmp_glue.h"
#include "fuzz_support.h"

namespace {

int agent = -1, printServer = -1, acks = -1;
int ends = 0;
// The agent's last request: where it came from and its request id and
// community as they were encoded.
sockaddr_in requester{};
std::string requestId, community;
bool haveRequest = false;

void onRecord(const char*, int port, int type, const char* model)
{
    if ((port != 1 && port != 2) || type < 0 || type > 23 || std::strlen(model) > 256)
        abort();
}

void onEnd()
{
    ++ends;
}

// A BER element's length at d[*at]; false when it does not fit in n.
bool berLength(const unsigned char* d, size_t n, size_t* at, size_t* length)
{
    if (*at >= n)
        return false;
    size_t first = d[(*at)++];
    if (first < 0x80) {
        *length = first;
    } else {
        size_t bytes = first & 0x7f;
        if (bytes == 0 || bytes > 2 || n - *at < bytes)
            return false;
        *length = 0;
        while (bytes-- > 0)
            *length = *length << 8 | d[(*at)++];
    }
    return *length <= n - *at;
}

// The element of the tag at d[*at], whole (tag, length, contents); moves on
// past it, or into it when enter is set.
bool berElement(const unsigned char* d, size_t n, size_t* at, unsigned char tag, bool enter,
                std::string* whole)
{
    size_t start = *at, length = 0;
    if (*at >= n || d[(*at)++] != tag || !berLength(d, n, at, &length))
        return false;
    if (whole != nullptr)
        whole->assign(reinterpret_cast<const char*>(d + start), *at + length - start);
    if (!enter)
        *at += length;
    return true;
}

// Takes the agent's requests; the last one is the one to answer.
void takeRequests()
{
    unsigned char d[2048];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t got;
    while ((got = recvfrom(agent, d, sizeof d, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                           &fromLength)) > 0) {
        size_t n = static_cast<size_t>(got), at = 0;
        std::string id, name;
        if (berElement(d, n, &at, 0x30, true, nullptr) &&
            berElement(d, n, &at, 0x02, false, nullptr) &&
            berElement(d, n, &at, 0x04, false, &name) &&
            berElement(d, n, &at, 0xA0, true, nullptr) &&
            berElement(d, n, &at, 0x02, false, &id)) {
            requester = from;
            requestId = id;
            community = name;
            haveRequest = true;
        }
        fromLength = sizeof from;
    }
}

std::string berWrap(unsigned char tag, const std::string& contents)
{
    std::string out(1, static_cast<char>(tag));
    size_t n = contents.size();
    if (n < 0x80) {
        out += static_cast<char>(n);
    } else {
        out += '\x82';
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n & 0xff);
    }
    return out + contents;
}

std::string berInteger(uint8_t value)
{
    return berWrap(0x02, std::string(1, static_cast<char>(value)));
}

// The agent's GET response to its last request; false when there is none
// to answer (or the probe's session is gone).
bool answer(const FuzzRecord& r)
{
    if (!haveRequest || r.size < 2 || snmp_glue_sessions() == 0)
        return false;
    std::string bindings(reinterpret_cast<const char*>(r.data + 2), r.size - 2);
    std::string pdu = berWrap(0xA2, requestId + berInteger(r.data[0] & 0x7f) +
                                         berInteger(r.data[1] & 0x7f) + bindings);
    std::string message = berWrap(0x30, berInteger(0) + community + pdu);
    return sendto(agent, message.data(), message.size(), 0,
                  reinterpret_cast<sockaddr*>(&requester), sizeof requester) > 0;
}

// Hands what was sent to the SNMP library or the NPA client.
void serve()
{
    std::vector<pollfd> fds;
    netsnmp_large_fd_set set;
    netsnmp_large_fd_set_init(&set, FD_SETSIZE);
    int numfds = 0, block = 1;
    timeval tv{0, 0};
    snmp_select_info2(&numfds, &set, &tv, &block);
    for (int fd = 0; fd < numfds; ++fd)
        if (NETSNMP_LARGE_FD_ISSET(fd, &set))
            fds.push_back(pollfd{fd, POLLIN, 0});
    netsnmp_large_fd_set_cleanup(&set);
    fds.push_back(pollfd{npa_socket(), POLLIN, 0});
    if (poll(fds.data(), fds.size(), 1000) <= 0)
        return;
    if (fds.back().revents & POLLIN)
        read_npa_packet();
    fds.pop_back();
    snmp_glue_read(fds);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_own_network("fuzz_discovery_probe");
    agent = fuzz_udp_socket(161, nullptr);
    printServer = fuzz_udp_socket(lanscout_defaults::kNpaPort, nullptr);
    acks = fuzz_udp_socket(lanscout_defaults::kNpaAckPort, nullptr);
    MibNode* root = load_compiled_mib(CORVANE_CMIB);
    if (root == nullptr)
        abort();
    // Replies are taken whenever they come; a request's deadline passes
    // only when the target lets the library look (at the input's end).
    static const SnmpSettings settings{"public", 1, 0};
    snmp_glue_start(root, settings);
    npa_set_clock(fuzz_clock);
    if (npa_init() != 0)
        abort();
    set_record_hook(onRecord);
    set_probe_end_hook(onEnd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_clock_reset();
    npa_set_next_packet_id(1);
    ends = 0;
    haveRequest = false;
    set_keep_flagged_ports(size > 0 && (data[0] & 0x80));
    if (start_probe("127.0.0.1") != ProbeStart::Started)
        abort();
    const sockaddr_in client = fuzz_socket_address(npa_socket());
    FuzzRecords records(data, size);
    // Once the probe has ended, nothing listens any more.
    for (FuzzRecord r; ends == 0 && records.next(r);) {
        // The requests the probe sent so far (on the loopback, at once).
        takeRequests();
        bool sent = (r.control & 1) ? sendto(printServer, r.data, r.size > 1500 ? 1500 : r.size,
                                             0, reinterpret_cast<const sockaddr*>(&client),
                                             sizeof client) >= 0
                                    : answer(r);
        if (sent)
            serve();
        fuzz_drain(printServer);
        fuzz_drain(acks);
    }
    // Every deadline passes: the SNMP requests' (already due) and the NPA
    // commands'.
    for (int round = 0; round < 50 && probes_in_flight() > 0; ++round) {
        snmp_glue_timeout();
        if (!fuzz_npa_settle())
            abort();
    }
    if (ends != 1 || probes_in_flight() != 0)
        abort();
    fuzz_drain(agent);
    fuzz_drain(printServer);
    fuzz_drain(acks);
    return 0;
}
