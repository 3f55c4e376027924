// Fuzz target of lanscout's NPA client over UDP and the probe's rules for
// NPA replies. While a probe's variable-manager command and an alert
// registration (kept session, any subcommand, replies from INA port 0)
// wait, the input is what the print server sends back, record by record
// (the control byte's bit 0 lets a resend time pass first, bit 1 a
// reply's expiry; the bytes are one datagram). Each reply goes through the
// model-code, port-table and port rules, and a probe's command is followed
// by the next, as the probe does. Every command of a probe is answered
// exactly once (a reply, a time-out or an expiry) once the deadlines pass.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "discovery/identify.h"
#include "discovery/npa_client.h"
#include "fuzz_support.h"

namespace {

constexpr uint8_t kProbePort = 0x29, kAlertPort = 0x2A;
constexpr uintptr_t kAlerts = 100;
constexpr int kProbeCommands = 4;

int server = -1, acks = -1;
sockaddr_in serverAddress{};
int sent = 0;                       // probe commands queued
int answered[kProbeCommands] = {};  // callbacks of each

bool statusOk(uint8_t s)
{
    return s == NPA_TIMEOUT || s == NPA_CONNECT_TIMEOUT || (s & ~0x8c) == 0;
}

void sendProbeCommand(const std::string& data, NpaCallback callback);

// A probe's command answered: the rules read the reply, and the next
// command goes out (its data from the reply where the rules build one).
void probeReply(NpaSession* s)
{
    uintptr_t index = reinterpret_cast<uintptr_t>(s->user_data);
    if (index >= kProbeCommands || ++answered[index] > 1 || !statusOk(s->status))
        abort();
    size_t n;
    const unsigned char* d = npa_reply_data(s, &n);
    if (n > 0 && d == nullptr)
        abort();
    int cls = model_class_of_reply(s->status, d, n);
    if (cls != -1 && cls != MODEL_CLASS_UNKNOWN && (cls < 0 || cls > 22))
        abort();
    std::string request;
    int parallel = -1;
    if (build_port_request(d, n, &request, &parallel) &&
        (request.empty() || request[0] != '\0' || (request.size() - 1) % 4 != 0 ||
         request.size() > 1 + 8 * 4 || parallel < 0 || parallel > 8))
        abort();
    walk_port_reply(d, n, (n & 1) != 0, [&](int port, const std::string& text) {
        if ((port != 1 && port != 2) || text.size() > n)
            abort();
    });
    if (sent < kProbeCommands)
        sendProbeCommand(request.empty() ? std::string("\x00\x06\x0c", 3) : request, probeReply);
}

void alertReply(NpaSession* s)
{
    size_t n;
    const unsigned char* d = npa_reply_data(s, &n);
    if (n > 0 && d == nullptr)
        abort();
}

void sendProbeCommand(const std::string& data, NpaCallback callback)
{
    npa_send(serverAddress, kProbePort, 0x01, 0xE0, 0xD7,
             reinterpret_cast<const unsigned char*>(data.data()), data.size(), 1, callback,
             reinterpret_cast<void*>(static_cast<uintptr_t>(sent++)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    server = fuzz_udp_socket(0, &serverAddress);
    sockaddr_in ackAddress{};
    acks = fuzz_udp_socket(0, &ackAddress);
    npa_set_ack_port(ntohs(ackAddress.sin_port));
    npa_set_clock(fuzz_clock);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_clock_reset();
    if (npa_init() != 0)
        abort();
    npa_set_next_packet_id(1);
    sent = 0;
    for (int& a : answered)
        a = 0;
    sendProbeCommand(std::string("\x00\x06\x15", 3), probeReply);
    npa_send(serverAddress, kAlertPort,
             NPA_KEEP_SESSION | NPA_ANY_SUBCOMMAND | NPA_FROM_PORT0, 0xFF, 0x01, nullptr, 0, 1,
             alertReply, reinterpret_cast<void*>(kAlerts));
    const sockaddr_in client = fuzz_socket_address(npa_socket());
    FuzzRecords records(data, size);
    for (FuzzRecord r; records.next(r);) {
        if (r.control & 1)
            fuzz_advance(5001);
        if (r.control & 2)
            fuzz_advance(30001);
        if (r.size > 1500)
            r.size = 1500;
        if (sendto(server, r.data, r.size, 0, reinterpret_cast<const sockaddr*>(&client),
                   sizeof client) == static_cast<ssize_t>(r.size) &&
            fuzz_readable(npa_socket()))
            read_npa_packet();
        fuzz_drain(server);
        fuzz_drain(acks);
    }
    if (!fuzz_npa_settle())
        abort();
    for (int i = 0; i < sent; ++i)
        if (answered[i] != 1)
            abort();
    npa_shutdown();
    fuzz_drain(server);
    fuzz_drain(acks);
    return 0;
}
