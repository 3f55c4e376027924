// Fuzz target of the printer list: the input is the data of a List of
// printers reply (1/9), which a server socket of the target's own on the
// loopback sends in fragments, and the DONE after them, to the library's
// socket before the library asks; qv_get_printer_list then takes it in as
// the programs do. A list is handed out with the count its field counts
// (the field's low 16 bits), no more addresses than the data can hold, or
// not at all.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/codec.h"
#include "client/qv_internal.h"
#include "fuzz_support.h"
#include "tests/fuzz/loopback.h"

namespace {

int server = -1;
sockaddr_in client{};

// The server's socket, bound once to a free port of the loopback, which
// the library is pointed at.
void openServer()
{
    if (server >= 0)
        return;
    uint16_t port;
    server = fuzz_loopback_socket(&port);
    qv_set_server_port(port);
    qv_set_time_scale(1000);
}

void sendToClient(uint16_t flags, uint16_t seq, const uint8_t* data, size_t n)
{
    std::vector<unsigned char> p(QV_HEADER_SIZE + (n ? n : 1), 0);
    p[0] = 0xBA;
    put_u16(&p[1], uint16_t(n + 11));
    put_u16(&p[3], flags);
    put_u16(&p[5], seq);
    put_u16(&p[7], 1);  // the request's number: the first after qv_close
    put_u16(&p[9], 1);
    p[15] = QV_PRINTER_LIST;
    p[16] = QV_LIST_OF_PRINTERS;
    if (n)
        std::memcpy(&p[QV_HEADER_SIZE], data, n);
    sendto(server, p.data(), n ? p.size() : QV_CONTROL_SIZE, 0, (sockaddr*)&client, sizeof client);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_setup();
    openServer();
    qv_close();
    if (qv_open_socket("127.0.0.1") != 1)
        abort();
    socklen_t length = sizeof client;
    getsockname(qv_client_socket(), (sockaddr*)&client, &length);
    client.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The reply's fragments, then its DONE.
    const size_t most = size_t(qv_max_data());
    size_t at = 0;
    uint16_t seq = 0;
    do {
        const size_t n = size - at < most ? size - at : most;
        sendToClient(at + n < size ? QV_FLAG_CONTINUE : 0, seq++, data + at, n);
        at += n;
    } while (at < size);
    sendToClient(QV_FLAG_DONE, 0, nullptr, 0);
    AdapterAddress** list = nullptr;
    uint32_t count = 0;
    const int got = qv_get_printer_list(&list, &count);
    if (got != 1 && (list != nullptr || count != 0))
        abort();
    if (got == 1 && size >= 2 && count % 65536 != (uint32_t(data[0]) << 8 | data[1]))
        abort();
    // The shortest address takes 5 bytes.
    if (got == 1 && uint64_t(count) * 5 > size - 2)
        abort();
    for (uint32_t i = 0; i < count; ++i) {
        if (list[i]->kind < 1 || list[i]->kind > 3)
            abort();
        std::free(list[i]);
    }
    std::free(list);
    // What the library sent (the request, its acknowledgements) is dropped.
    char drop[QV_RECV_BUFFER_SIZE];
    while (recv(server, drop, sizeof drop, 0) > 0) {
    }
    qv_close();
    return 0;
}
