// Fuzz target of netsend's reader of the start-job reply: the input is the
// print server's answer in pieces (a length byte, 0 to 15, then that many
// bytes, again and again), each piece one read.
#include <sys/socket.h>

#include <cstdlib>

#include "fuzz_support.h"
#include "printpath/common/connect.h"
#include "printpath/common/wire.h"

using namespace printpath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_setup();
    // Records keep the pieces apart: each read takes at most one.
    FuzzSockets s(SOCK_SEQPACKET);
    for (size_t at = 0; at < size;) {
        size_t n = data[at++] % 16;
        if (n > size - at)
            n = size - at;
        if (send(s.fd[1], data + at, n, MSG_DONTWAIT) < 0)
            break;
        at += n;
    }
    shutdown(s.fd[1], SHUT_WR);
    uint8_t reply[kNpaStartReplySize];
    StartReply verdict = read_start_reply(s.fd[0], reply, 5);
    if (verdict == StartReply::Accepted && npa_start_reply_check(reply, sizeof reply) != StartReply::Accepted)
        abort();
    if (verdict == StartReply::Accepted)
        (void)npa_start_reply_job_id(reply);
    return 0;
}
