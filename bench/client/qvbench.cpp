// qvbench: figures of the client library against the server stand-in.
//   qvbench exchange N ADDRESS   N sequential Get printer entry exchanges
//   qvbench plain N PORT BYTES   N plain UDP round trips of a BYTES-byte
//                                request to an echo server on PORT
//   qvbench floor                the printer list, then every printer's
//                                entry one after the other (the floor of a
//                                load: one request/reply at a time)
//   qvbench listfloor            the printer list, then for every printer its
//                                entry, a status registration (until its
//                                first report) and its undoing, one request
//                                at a time (the floor of a list with status;
//                                timed from the list on, floor from the
//                                first entry)
//   qvbench load [WINDOW]        the printer list and every printer's entry
//                                through the request window (the load
//                                window when none is given; 0: all at once)
//   qvbench passes N M           the cost of M timer passes with N replies
//                                under way (status registrations whose
//                                reports have begun), nothing due; no server
// Prints one line of figures; never fails on a figure.
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "client/codec.h"
#include "client/qv_internal.h"
#include "client/qvapi.h"
#include "runtime/nls.h"

namespace {

// The figures alone go to the output: messages are dropped.
void quiet(const char*, int, const char*, const char*) {}

int answered = 0;
int errors = 0;

void entry_reply(void* reply, intptr_t)
{
    const ReturnInfo* r = (const ReturnInfo*)reply;
    ++answered;
    if (r == nullptr || r->type != QV_PRINTER_ENTRY)
        ++errors;
}

// Replies of the status registrations and their undoing.
int reported = 0;

void status_reply(void*, intptr_t)
{
    ++reported;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool parse(const char* text, AdapterAddress* a)
{
    unsigned b[4];
    char port;
    if (std::sscanf(text, "1:%u.%u.%u.%u:%c", &b[0], &b[1], &b[2], &b[3], &port) != 5)
        return false;
    std::memset(a, 0, sizeof *a);
    a->kind = 1;
    for (int i = 0; i < 4; ++i)
        a->ip[i] = (uint8_t)b[i];
    a->port_char = port;
    return true;
}


// Datagrams the kernel dropped for want of room in the client socket's
// receive buffer (the last column of its line in /proc/net/udp).
long socket_drops()
{
    sockaddr_in me{};
    socklen_t n = sizeof me;
    if (getsockname(qv_client_socket(), (sockaddr*)&me, &n) != 0)
        return -1;
    char port[8];
    std::snprintf(port, sizeof port, ":%04X", ntohs(me.sin_port));
    std::ifstream in("/proc/net/udp");
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        std::string slot, local, last, word;
        fields >> slot >> local;
        if (local.size() < 5 || local.compare(local.size() - 5, 5, port) != 0)
            continue;
        while (fields >> word)
            last = word;
        return std::atol(last.c_str());
    }
    return -1;
}

// The printer list; count 0 when it fails.
AdapterAddress** printer_list(uint32_t* count)
{
    AdapterAddress** list = nullptr;
    *count = 0;
    if (!qv_get_printer_list(&list, count)) {
        std::printf("list failed\n");
        *count = 0;
    }
    return list;
}

void free_list(AdapterAddress** list, uint32_t count)
{
    for (int i = 0; i < int(count); ++i)
        std::free(list[i]);
    std::free(list);
}

void print_load(const char* what, int count, double seconds, int window)
{
    std::printf("%s printers=%d errors=%d seconds=%.3f entries_per_second=%.0f window=%d "
                "client_resends=%lu drops=%ld\n",
                what, count, errors, seconds, seconds > 0 ? count / seconds : 0.0, window,
                qv_resend_count(), socket_drops());
}

// The yardstick: n plain UDP round trips of the given size to the port.
void plain_round_trips(int n, int port, size_t bytes)
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons((uint16_t)port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    char request[64] = {};
    char reply[9000];
    timeval tv{2, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    auto start = std::chrono::steady_clock::now();
    int done = 0;
    for (int i = 0; i < n; ++i) {
        sendto(s, request, bytes, 0, (sockaddr*)&to, sizeof to);
        if (recv(s, reply, sizeof reply, 0) > 0)
            ++done;
    }
    double t = seconds_since(start);
    std::printf("plain round trips=%d seconds=%.3f per_second=%.0f\n", done, t, done / t);
}

time_t fixed_now()
{
    return 1000000;
}

// n kept requests to a socket that never reads, each with a reply under
// way (its first fragment in, more to come); then m passes of both timers.
void timer_passes(int n, int m)
{
    int sink = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (bind(sink, (sockaddr*)&a, sizeof a) != 0 || getsockname(sink, (sockaddr*)&a, &length) != 0)
        return;
    qv_set_clock(fixed_now);
    qv_set_server_port(ntohs(a.sin_port));
    if (qv_open_socket("127.0.0.1") != 1)
        return;
    for (int i = 0; i < n; ++i) {
        qv_send_packet(QV_PRINTER_STATUS, QV_REGISTER_STATUS, QV_SESSION_KEEP, nullptr, 0,
                       status_reply, i);
        unsigned char fragment[QV_HEADER_SIZE + 1] = {0xBA, 0, 12};
        put_u16(fragment + 3, QV_FLAG_CONTINUE);
        put_u16(fragment + 7, uint16_t(i + 1));
        put_u16(fragment + 9, uint16_t(i + 1));
        fragment[15] = QV_PRINTER_STATUS;
        fragment[16] = QV_CURRENT_STATUS;
        qv_handle_datagram(fragment, sizeof fragment, a.sin_addr.s_addr, ntohs(a.sin_port));
    }
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < m; ++i)
        qv_next_timeout_ms(nullptr);
    double t = seconds_since(start);
    std::printf("passes replies=%d under_way=%d passes=%d seconds=%.3f us_per_pass=%.2f\n", n,
                active_count(), m, t, 1e6 * t / m);
    close(sink);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    SetMessageSink(quiet);
    NLSFillTable();
    std::string mode = argv[1];
    if (mode == "plain") {
        plain_round_trips(std::atoi(argv[2]), std::atoi(argv[3]), (size_t)std::atoi(argv[4]));
        return 0;
    }
    if (mode == "passes") {
        timer_passes(std::atoi(argv[2]), std::atoi(argv[3]));
        return 0;
    }
    OutsideRef version;
    if (!qv_register_client("127.0.0.1", 0, &version)) {
        std::printf("cannot register\n");
        return 0;
    }
    if (mode == "exchange") {
        int n = std::atoi(argv[2]);
        AdapterAddress a;
        if (!parse(argv[3], &a))
            return 2;
        answered = 0;
        qv_get_printer_entry(&a, entry_reply, 0);   // warm-up
        while (answered < 1)
            qv_process_events(-1, 0, 0);
        answered = 0;
        errors = 0;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            int before = answered;
            qv_get_printer_entry(&a, entry_reply, i);
            while (answered == before)
                qv_process_events(-1, 0, 0);
        }
        double t = seconds_since(start);
        std::printf("exchanges=%d errors=%d seconds=%.3f per_second=%.0f\n", answered, errors, t,
                    answered / t);
    } else if (mode == "floor" || mode == "listfloor") {
        // One request at a time, each waiting for its answer; a list's floor
        // also registers and unregisters each printer's status.
        bool withStatus = mode == "listfloor";
        // A list's floor counts its list request too, as the lister's does.
        auto start = std::chrono::steady_clock::now();
        uint32_t count;
        AdapterAddress** list = printer_list(&count);
        answered = errors = 0;
        if (!withStatus)
            start = std::chrono::steady_clock::now();
        for (int i = 0; i < int(count); ++i) {
            qv_get_printer_entry(list[i], entry_reply, i);
            while (answered == i)
                qv_process_events(-1, 0, 0);
            if (!withStatus)
                continue;
            reported = 0;
            qv_register_status(list[i], status_reply, i);
            while (reported == 0)
                qv_process_events(-1, 0, 0);
            qv_unregister_status(list[i], status_reply, i);
            while (qv_unanswered_requests() > 0)
                qv_process_events(-1, 0, 0);
        }
        print_load(mode.c_str(), int(count), seconds_since(start), 1);
        free_list(list, count);
    } else if (mode == "load") {
        uint32_t count;
        AdapterAddress** list = printer_list(&count);
        int window = argc > 2 ? std::atoi(argv[2]) : qv_load_window();
        answered = errors = 0;
        auto start = std::chrono::steady_clock::now();
        qv_set_request_window(window);
        for (int i = 0; i < int(count); ++i)
            qv_get_printer_entry(list[i], entry_reply, i);
        qv_set_request_window(0);
        while (answered < int(count))
            qv_process_events(-1, 0, 0);
        print_load("load", int(count), seconds_since(start), window);
        free_list(list, count);
    }
    qv_unregister_client();
    return 0;
}
