// Common parts of the discovery fuzz targets: local UDP sockets standing in
// for a print server's (and an SNMP agent's), the input read as records,
// and a clock of the target's own for the NPA client.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

// Moves the target into a network of its own with its loopback up; ends
// it with a message naming it when it cannot (it needs root).
void fuzz_own_network(const char* target);
// A UDP socket bound to 127.0.0.1 at port (0: any free port), its address
// in *addr (when given); aborts when it cannot be made.
int fuzz_udp_socket(uint16_t port, sockaddr_in* addr);
// The address a socket is bound to.
sockaddr_in fuzz_socket_address(int fd);
// Waits, at most a second, until fd has something to read.
bool fuzz_readable(int fd);
// Takes in and drops what is queued on fd.
void fuzz_drain(int fd);

// The NPA client's clock: a fixed start that fuzz_advance moves on.
long long fuzz_clock();
void fuzz_clock_reset();
// Moves the clock on by ms and runs the NPA client's timer step.
void fuzz_advance(long long ms);
// Moves the clock past every deadline of the NPA client, one step at a
// time, until none is left; false when they never end.
bool fuzz_npa_settle();

// The input as records: a control byte, a 2-byte big-endian length, and
// that many bytes (cut at the input's end).
struct FuzzRecord {
    uint8_t control;
    const uint8_t* data;
    size_t size;
};
class FuzzRecords {
public:
    FuzzRecords(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool next(FuzzRecord& record);

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};
