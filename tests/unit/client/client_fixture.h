// Test support of the client library: a fake clock, a fake server on a
// loopback UDP socket, packet builders, and a recording callback.
#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "client/codec.h"
#include "client/qv_internal.h"
#include "client/qvapi.h"

using Bytes = std::vector<unsigned char>;

extern time_t fake_now;
time_t fake_clock();

// One callback call as the tests see it.
struct Call {
    bool null_reply = false;
    bool undecoded = false;
    uint16_t type = 0;
    uint16_t code = 0;
    std::string text;
    intptr_t user = 0;
    uint8_t command = 0, sub = 0;
    uint16_t flags = 0;
    Bytes data;
    uint16_t success_code = 0;
};

extern std::vector<Call> calls;
// A callback that records decoded replies (ReturnInfo).
void record_decoded(void* reply, intptr_t user);
// A callback that records undecoded replies (ActiveEntry) and nulls.
void record_undecoded(void* reply, intptr_t user);

struct Datagram {
    Bytes bytes;
    uint16_t flags() const { return (uint16_t)(bytes[3] << 8 | bytes[4]); }
    uint16_t seq() const { return (uint16_t)(bytes[5] << 8 | bytes[6]); }
    uint16_t cli() const { return (uint16_t)(bytes[7] << 8 | bytes[8]); }
    uint16_t srv() const { return (uint16_t)(bytes[9] << 8 | bytes[10]); }
    uint16_t length_field() const { return (uint16_t)(bytes[1] << 8 | bytes[2]); }
    uint8_t command() const { return bytes[15]; }
    uint8_t sub() const { return bytes[16]; }
    Bytes data() const { return Bytes(bytes.begin() + 17, bytes.end()); }
};

// Builds a server datagram.
Bytes packet(uint16_t flags, uint16_t seq, uint16_t cli, uint16_t srv, uint8_t command,
             uint8_t sub, const Bytes& data = {});

class FakeServer {
public:
    FakeServer();
    ~FakeServer();
    uint16_t port() const { return port_; }
    // The next datagram from the client within ms, or false.
    bool receive(Datagram* d, int ms = 1000);
    // Every datagram that arrives within ms.
    std::vector<Datagram> drain(int ms = 50);
    void send(const Bytes& bytes);
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    sockaddr_in client_{};
    bool have_client_ = false;
};

// Resets the library, points it at a new fake server and opens the socket
// (without registering); installs the fake clock.
class ClientTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Pumps until no datagram arrives for a short while.
    void pump(int rounds = 5);
    FakeServer* server = nullptr;
};

// Waits until the receive queue of UDP socket fd holds count datagrams or
// more (within ms); the queue is left as it was. Whether they came.
bool wait_queued(int fd, size_t count, int ms = 60000);

// Runs body with the library's clock real and 1000 times faster (180 s of
// protocol time in 0.18 s), then the fake clock again; the seconds of real
// time it took.
double fastClock(const std::function<void()>& body);

// Opens the library's socket towards the fake server (test-only entry).
int qv_open_socket(const char* server);

// Runs body with the trace (the given mask) going to a temporary file and
// returns what it wrote.
std::string traced(uint32_t mask, const std::function<void()>& body);
