// The client socket: bound to an ephemeral port and connected to the
// server's address, so that the kernel passes on only the server's
// datagrams and reports a refusal by the server's host (nothing listens on
// the server's port there: ECONNREFUSED) at once. Its receive buffer is
// sized for the window of requests in flight; control packets of the
// receive path go out together in one call.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "client/qv_internal.h"

namespace {

int client_socket = -1;
sockaddr_in server_address;
bool server_known = false;
bool connected = false;
uint16_t server_port = QV_SERVER_PORT;
int load_window = QV_LOAD_WINDOW_MAX;
unsigned long refusals = 0;

// Control packets waiting to go out together.
constexpr int CONTROL_QUEUE = 64;
unsigned char controls[CONTROL_QUEUE][QV_CONTROL_SIZE];
int queued = 0;
int batching = 0;

// Notes an error of a send or receive; a refusal fails the requests that
// wait for the server.
void note_error(int error)
{
    if (error != ECONNREFUSED)
        return;
    ++refusals;
    qv_server_refused();
}

// The receive buffer asked for, and the window the buffer given holds.
void size_receive_buffer()
{
    int want = QV_RECEIVE_BUFFER_BYTES;
    setsockopt(client_socket, SOL_SOCKET, SO_RCVBUF, &want, sizeof want);
    int got = 0;
    socklen_t length = sizeof got;
    if (getsockopt(client_socket, SOL_SOCKET, SO_RCVBUF, &got, &length) != 0 || got <= 0)
        return;
    int window = got / QV_BYTES_PER_REQUEST;
    load_window = window < 1 ? 1 : window > QV_LOAD_WINDOW_MAX ? QV_LOAD_WINDOW_MAX : window;
}

}  // namespace

void qv_set_server_port(uint16_t port)
{
    server_port = port;
}

int qv_client_socket()
{
    return client_socket;
}

uint32_t qv_server_ip()
{
    return server_address.sin_addr.s_addr;
}

bool qv_from_server(const sockaddr_in& from)
{
    return server_known && from.sin_family == AF_INET &&
           from.sin_addr.s_addr == server_address.sin_addr.s_addr &&
           from.sin_port == server_address.sin_port;
}

int qv_load_window()
{
    return load_window;
}

unsigned long qv_refusal_count()
{
    return refusals;
}

int qv_open_socket(const char* server)
{
    if (client_socket < 0) {
        client_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (client_socket < 0)
            std::perror("client: can't open datagram socket");
        else
            size_receive_buffer();
    }
    std::memset(&server_address, 0, sizeof server_address);
    server_address.sin_family = AF_INET;
    server_address.sin_port = htons(server_port);
    server_known = server != nullptr && inet_pton(AF_INET, server, &server_address.sin_addr) == 1;
    if (!server_known)
        std::printf("client: bad server address %s\n", server ? server : "(none)");
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (bind(client_socket, (const sockaddr*)&local, sizeof local) < 0 && errno != EINVAL) {
        std::perror("client: can't bind local address");
        return 0;
    }
    // Connected, the socket takes datagrams from the server alone and hears
    // of a refusal by its host; unconnected, every send names the server.
    connected = server_known &&
                connect(client_socket, (const sockaddr*)&server_address, sizeof server_address) == 0;
    return server_known ? 1 : 0;
}

void qv_close_socket()
{
    if (client_socket >= 0)
        close(client_socket);
    client_socket = -1;
    server_known = false;
    connected = false;
    queued = 0;
    batching = 0;
    load_window = QV_LOAD_WINDOW_MAX;
}

bool qv_send_datagram(const unsigned char* p, size_t length)
{
    if (client_socket < 0 || !server_known)
        return false;
    ssize_t n = connected ? send(client_socket, p, length, 0)
                          : sendto(client_socket, p, length, 0, (const sockaddr*)&server_address,
                                   sizeof server_address);
    if (n < 0)
        note_error(errno);
    return n == (ssize_t)length;
}

void qv_queue_control(const unsigned char* control)
{
    if (queued == CONTROL_QUEUE)
        qv_flush_controls();
    std::memcpy(controls[queued++], control, QV_CONTROL_SIZE);
    if (batching == 0)
        qv_flush_controls();
}

void qv_flush_controls()
{
    int n = queued;
    queued = 0;
    if (n == 0 || client_socket < 0 || !server_known)
        return;
    mmsghdr messages[CONTROL_QUEUE];
    iovec parts[CONTROL_QUEUE];
    std::memset(messages, 0, sizeof messages);
    for (int i = 0; i < n; ++i) {
        parts[i] = {controls[i], QV_CONTROL_SIZE};
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
        if (!connected) {
            messages[i].msg_hdr.msg_name = &server_address;
            messages[i].msg_hdr.msg_namelen = sizeof server_address;
        }
    }
    // A control packet that cannot go out is not retried: the peer sends
    // its packet again and is answered then.
    for (int sent = 0; sent < n;) {
        int r = sendmmsg(client_socket, messages + sent, (unsigned)(n - sent), 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            if (r < 0)
                note_error(errno);
            ++sent;   // past the one that failed
            continue;
        }
        sent += r;
    }
}

void qv_begin_batch()
{
    ++batching;
}

void qv_end_batch()
{
    if (batching > 0)
        --batching;
    qv_flush_controls();
}

ssize_t qv_receive_datagram(unsigned char* buffer, size_t size, sockaddr_in* from)
{
    if (client_socket < 0) {
        errno = EBADF;
        return -1;
    }
    socklen_t from_length = sizeof *from;
    ssize_t n = recvfrom(client_socket, buffer, size, MSG_TRUNC | MSG_DONTWAIT, (sockaddr*)from,
                         &from_length);
    if (n < 0)
        note_error(errno);
    return n;
}
