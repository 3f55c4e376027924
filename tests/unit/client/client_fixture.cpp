// Test support of the client library (see client_fixture.h), and the hooks
// that every program linking the library supplies.
#include "client_fixture.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "client/tags.h"
#include "client/trace.h"
#include "runtime/nls.h"
#include "runtime/trace_file.h"

// Writes only the text to standard error and ignores the other arguments; a null text writes
// nothing.
void test_show_message(const char* text, int, const char*, const char*)
{
    if (text)
        std::fputs(text, stderr);
}
// Registered as the program's ShowMessage before any test runs.
const bool testMessageSinkSet = (SetMessageSink(test_show_message), true);

time_t fake_now = 1000000;
// Tests move protocol time by assigning fake_now; SetUp puts it back to 1000000 before each test.
time_t fake_clock()
{
    return fake_now;
}

std::vector<Call> calls;

// The reply is read as a ReturnInfo. An error keeps its code and text, with the empty string when
// the text has no bytes. A success keeps its success code, and any other type keeps only the type.
void record_decoded(void* reply, intptr_t user)
{
    Call c;
    c.user = user;
    if (reply == nullptr) {
        c.null_reply = true;
    } else {
        const ReturnInfo* info = (const ReturnInfo*)reply;
        c.type = info->type;
        if (info->type == QV_ERROR) {
            c.code = info->error.code;
            c.text = info->error.text.bytes() ? info->error.text.bytes() : "";
        } else if (info->type == QV_SUCCESS) {
            c.success_code = info->success_code;
        }
    }
    calls.push_back(c);
}

// The reply is read as an ActiveEntry; the data bytes are copied only when data is present and its
// length is not zero.
void record_undecoded(void* reply, intptr_t user)
{
    Call c;
    c.user = user;
    c.undecoded = true;
    if (reply == nullptr) {
        c.null_reply = true;
    } else {
        const ActiveEntry* e = (const ActiveEntry*)reply;
        c.command = e->command;
        c.sub = e->sub_command;
        c.flags = e->flags;
        if (e->data && e->data->length)
            c.data.assign(e->data->data, e->data->data + e->data->length);
    }
    calls.push_back(c);
}

// The header has 17 bytes: marker 0xBA, then a length field of data size plus 11, then flags, seq,
// cli and srv as big-endian 16-bit values. Bytes 11 to 14 stay zero, and command and sub sit at 15
// and 16. With 4 data bytes the length field is 15 and the packet has 21 bytes.
Bytes packet(uint16_t flags, uint16_t seq, uint16_t cli, uint16_t srv, uint8_t command,
             uint8_t sub, const Bytes& data)
{
    Bytes p(17, 0);
    p[0] = 0xBA;
    put_u16(&p[1], (unsigned)data.size() + 11);
    put_u16(&p[3], flags);
    put_u16(&p[5], seq);
    put_u16(&p[7], cli);
    put_u16(&p[9], srv);
    p[15] = command;
    p[16] = sub;
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

FakeServer::FakeServer()
{
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in the zeroed address lets the system pick a free port, which getsockname then
    // reports.
    bind(fd_, (sockaddr*)&a, sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd_, (sockaddr*)&a, &n);
    port_ = ntohs(a.sin_port);
}

FakeServer::~FakeServer()
{
    close(fd_);
}

bool FakeServer::receive(Datagram* d, int ms)
{
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0)
        return false;
    unsigned char buffer[9000];
    socklen_t n = sizeof client_;
    // The sender's address is kept in client_ so that send() can answer it. Datagrams longer than
    // 9000 bytes are cut to the buffer.
    ssize_t len = recvfrom(fd_, buffer, sizeof buffer, 0, (sockaddr*)&client_, &n);
    if (len < 0)
        return false;
    have_client_ = true;
    d->bytes.assign(buffer, buffer + len);
    return true;
}

namespace {

// The datagrams queued on fd, counted by peeking past each in turn.
size_t queued_datagrams(int fd)
{
    int from = 0, off = -1;
    // With a peek offset set, each MSG_PEEK read steps past one datagram without taking it off the
    // queue. Setting the offset back to -1 switches this off. If the option is refused, the count
    // is 0.
    if (setsockopt(fd, SOL_SOCKET, SO_PEEK_OFF, &from, sizeof from) != 0)
        return 0;
    static unsigned char buffer[65536];
    size_t n = 0;
    while (recv(fd, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT) > 0)
        ++n;
    setsockopt(fd, SOL_SOCKET, SO_PEEK_OFF, &off, sizeof off);
    return n;
}

}  // namespace

bool wait_queued(int fd, size_t count, int ms)
{
    // The wait counts nominal 5 ms steps, not measured time, so the real wait can be longer than
    // ms.
    for (int waited = 0;; waited += 5) {
        if (queued_datagrams(fd) >= count)
            return true;
        if (waited >= ms)
            return false;
        // A poll with no descriptors serves as a 5 ms sleep.
        poll(nullptr, 0, 5);
    }
}

std::vector<Datagram> FakeServer::drain(int ms)
{
    std::vector<Datagram> all;
    Datagram d;
    // Each receive waits up to ms, so draining ends after ms with no datagram arriving.
    while (receive(&d, ms))
        all.push_back(d);
    return all;
}

void FakeServer::send(const Bytes& bytes)
{
    // Bytes are dropped until a client datagram has been received, because there is no address to
    // send them to before that.
    if (!have_client_)
        return;
    sendto(fd_, bytes.data(), bytes.size(), 0, (sockaddr*)&client_, sizeof client_);
}

void ClientTest::SetUp()
{
    // Closes anything a previous test left open before the new server's port is set, so the socket
    // opens towards this test's server.
    qv_close();
    calls.clear();
    fake_now = 1000000;
    qv_set_clock(fake_clock);
    server = new FakeServer();
    qv_set_server_port(server->port());
    ASSERT_EQ(qv_open_socket("127.0.0.1"), 1);
}

void ClientTest::TearDown()
{
    // Puts back the real clock, the default port, debug level 0 and a closed trace file, so later
    // tests start from defaults.
    qv_close();
    qv_set_clock(nullptr);
    qv_set_server_port(QV_SERVER_PORT);
    delete server;
    server = nullptr;
    DebugLevel = 0;
    CloseTraceFile();
}

double fastClock(const std::function<void()>& body)
{
    qv_set_clock(nullptr);
    qv_set_time_scale(1000);
    auto start = std::chrono::steady_clock::now();
    body();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    qv_set_time_scale(1);
    qv_set_clock(fake_clock);
    return took;
}

void ClientTest::pump(int rounds)
{
    for (int i = 0; i < rounds; ++i)
        qv_process_events(-1, 0, 20000);
}

std::string traced(uint32_t mask, const std::function<void()>& body)
{
    // mkstemp only reserves a unique name. The file is removed again, open_trace_file is expected
    // to create it, and it is deleted once its text has been read.
    char path[] = "/tmp/qvtraceXXXXXX";
    int fd = mkstemp(path);
    close(fd);
    DebugLevel = (int)mask;
    unlink(path);
    EXPECT_EQ(open_trace_file(path), 0);
    body();
    close_trace_file();
    DebugLevel = 0;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    unlink(path);
    return text.str();
}
