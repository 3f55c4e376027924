// Common set-up of the print path's fuzz targets: the message table, and a
// connected pair of local sockets standing in for a print server's.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills the message table; runs once.
void fuzz_setup();

// A socket pair of the given type: [0] the program's end, [1] the print
// server's. Both closed when it goes.
struct FuzzSockets {
    explicit FuzzSockets(int type);
    ~FuzzSockets();
    int fd[2] = {-1, -1};
};

// Takes in (and drops) what the program wrote to the print server's end.
void fuzz_drain(int fd);
