// Fuzz target of the intervention-required channel's reader: the input is
// what the print server sends on the channel, read message by message
// (each acknowledged, its notice made and bounded) until the channel ends.
#include <sys/socket.h>

#include "fuzz_support.h"
#include "printpath/common/connect.h"

using namespace printpath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_setup();
    FuzzSockets s(SOCK_STREAM);
    if (send(s.fd[1], data, size, MSG_DONTWAIT) != (ssize_t)size)
        return 0;
    shutdown(s.fd[1], SHUT_WR);
    while (handle_ir_message(s.fd[0], "printer") == 0)
        fuzz_drain(s.fd[1]);
    return 0;
}
