// Fuzz target of the receive path: the input is a sequence of datagrams
// (16-bit length, bytes) handled as if from the server, with a plain and a
// kept session open and no socket (answers go nowhere).
#include <cstdlib>
#include <cstring>

#include "client/qv_internal.h"
#include "fuzz_support.h"

namespace {
void callback(void*, intptr_t) {}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_setup();
    qv_close();
    add_session(1, 0, callback, 1);
    add_session(2, QV_SESSION_KEEP, callback, 2);
    add_session(3, 0, nullptr, 0);
    add_sentq(1)->fragment_count = 3;
    size_t at = 0;
    while (at + 2 <= size) {
        size_t n = (size_t)data[at] << 8 | data[at + 1];
        at += 2;
        if (n > size - at)
            n = size - at;
        unsigned char* packet = (unsigned char*)std::malloc(n + 1);
        std::memcpy(packet, data + at, n);
        qv_handle_datagram(packet, n, 0x0100007f, 9199);
        std::free(packet);
        at += n;
    }
    qv_close();
    return 0;
}
