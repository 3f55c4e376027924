// Fuzz target of the host-name answers: the asynchronous resolver looks up
// one address, asking a name server of the target's own on the loopback
// (a free port), which answers the query with the input: its id and
// question as asked, then the input's header words (flags and the four
// counts: input bytes 0 to 9, the question count from the query) and the
// rest of the input after the question. The lookup ends by its wait, and
// a name it gives is fit to show (a host name of at most 253 characters).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/host_names.h"
#include "model/host_names_table.h"
#include "tests/fuzz/loopback.h"
#include "tests/fuzz/model/fuzz_support.h"

namespace {

int server = -1;
std::string serverList;

void openServer()
{
    if (server >= 0)
        return;
    uint16_t port;
    server = fuzz_loopback_socket(&port);
    serverList = "127.0.0.1:" + std::to_string(port);
}

// The end of a query's question (after its name, type and class).
size_t questionEnd(const unsigned char* q, size_t n)
{
    size_t at = 12;
    while (at < n && q[at] != 0)
        at += 1 + q[at];
    return at + 5 <= n ? at + 5 : 0;
}

// Answers the lookup's query with the input (its wait ends before any
// query is asked again).
void answer(const uint8_t* data, size_t size)
{
    pollfd p{server, POLLIN, 0};
    unsigned char q[512];
    if (poll(&p, 1, 1000) == 1) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = recvfrom(server, q, sizeof q, 0, (sockaddr*)&from, &length);
        const size_t end = n > 12 ? questionEnd(q, size_t(n)) : 0;
        if (end == 0)
            abort();
        std::vector<unsigned char> a(q, q + end);
        for (size_t i = 0; i < 10 && i < size; ++i)
            if (i < 2 || i >= 4)
                a[2 + i] = data[i];
        if (size > 10)
            a.insert(a.end(), data + 10, data + size);
        sendto(server, a.data(), a.size(), 0, (sockaddr*)&from, length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    openServer();
    host_names::Source source;
    source.order = "b";
    source.servers = serverList;
    host_names::useSource(&source);
    set_host_name_wait(std::chrono::milliseconds(100));
    in_addr address;
    inet_pton(AF_INET, "10.1.2.3", &address);
    start_host_lookups(&address.s_addr, 1);
    answer(data, size);
    OutsideText name;
    if (host_name_of(address.s_addr, &name) &&
        (name.empty() || name.bytes().size() > 254 ||
         !host_names::nameFit(name.bytes().c_str(), true)))
        abort();
    return 0;
}
