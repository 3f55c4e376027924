// NPA client: reassembly, duplicates, bad lengths, acknowledgements,
// resending and time-outs (on a test clock), error statuses, packet ids,
// late datagrams after a connection expired, and print servers that refuse
// the port.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "discovery/npa_client.h"

namespace {

long long fake_now = 1000000;
long long fake_clock()
{
    return fake_now;
}

struct Reply {
    int status;
    std::string data;
    uint8_t subcommand;
};
std::vector<Reply> replies;

void on_reply(NpaSession* s)
{
    size_t n;
    const unsigned char* d = npa_reply_data(s, &n);
    replies.push_back({s->status, std::string(reinterpret_cast<const char*>(d), n), s->subcommand});
}

int bound_socket(sockaddr_in* addr)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *addr = a;
    return fd;
}

class Npa : public ::testing::Test {
protected:
    int server = -1, acks = -1;
    sockaddr_in server_addr{}, ack_addr{}, client_addr{};

    void SetUp() override
    {
        replies.clear();
        npa_set_clock(fake_clock);
        ASSERT_EQ(npa_init(), 0);
        server = bound_socket(&server_addr);
        acks = bound_socket(&ack_addr);
        npa_set_ack_port(ntohs(ack_addr.sin_port));
        socklen_t len = sizeof client_addr;
        getsockname(npa_socket(), reinterpret_cast<sockaddr*>(&client_addr), &len);
        client_addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    void TearDown() override
    {
        npa_shutdown();
        npa_set_clock(nullptr);
        close(server);
        close(acks);
    }

    static std::string receive(int fd, int timeout_ms = 200)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0)
            return "";
        char buf[2048];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
    }
    // Lets the client read every datagram waiting for it.
    static void pump()
    {
        pollfd p{npa_socket(), POLLIN, 0};
        while (poll(&p, 1, 50) > 0)
            read_npa_packet();
    }
    void send_to_client(const std::string& d)
    {
        sendto(server, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&client_addr),
               sizeof client_addr);
    }
    void request(const std::string& data, uint8_t sub = 0xD7)
    {
        npa_send(server_addr, 0x29, 0x01, 0xE0, sub,
                 reinterpret_cast<const unsigned char*>(data.data()), data.size(), 1, on_reply,
                 nullptr);
    }
};

// A reply datagram: INA header (with the packet id when id != 0), NPA.
std::string datagram(uint16_t ack, uint16_t seq, uint32_t id, uint8_t flags, uint8_t sub,
                     const std::string& data, int length_error = 0)
{
    std::string body;
    body += char(flags);
    body += char(0xE0);
    if (seq == 0)
        body += char(sub);
    body += data;
    std::string d;
    d += char(0);
    d += char(id ? 9 : 5);
    d += char(ack >> 8);
    d += char(ack & 0xff);
    d += char(seq >> 8);
    d += char(seq & 0xff);
    d += char(0x29);
    if (id) {
        d += char(id >> 24);
        d += char((id >> 16) & 0xff);
        d += char((id >> 8) & 0xff);
        d += char(id & 0xff);
    }
    size_t len = body.size() + static_cast<size_t>(length_error);
    d += char(0xA5);
    d += char(len >> 8);
    d += char(len & 0xff);
    return d + body;
}

uint32_t packet_id_of(const std::string& req)
{
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(req[i])); };
    return b(3) << 24 | b(4) << 16 | b(5) << 8 | b(6);
}

TEST_F(Npa, RequestLayout)
{
    request(std::string("\x00\x06\x15", 3));
    std::string req = receive(server);
    EXPECT_EQ(req, std::string("\x00\x05\x29\x00\x00\x00", 6) + req.substr(6, 1) +
                       std::string("\xA5\x00\x06\x50\xE0\xD7\x00\x06\x15", 9));
}

TEST_F(Npa, ReassemblyOutOfOrderAndDuplicates)
{
    request("x");
    uint32_t id = packet_id_of(receive(server));
    send_to_client(datagram(0x202, 2, id, 0x50, 0, "C"));
    send_to_client(datagram(0x200, 0, id, 0x70, 0xD7, "A"));
    send_to_client(datagram(0x200, 0, id, 0x70, 0xD7, "A"));   // repeated
    pump();
    EXPECT_TRUE(replies.empty());
    send_to_client(datagram(0x201, 1, id, 0x70, 0, "B"));
    pump();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, 0);
    EXPECT_EQ(replies[0].data, "ABC");
    // Every datagram with an acknowledgement number is acknowledged, the
    // repeated one again.
    std::vector<std::string> got;
    for (std::string a; !(a = receive(acks, 50)).empty();)
        got.push_back(a);
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], std::string("\x02\x02", 2));
}

TEST_F(Npa, BadLengthIsDiscardedWithoutAcknowledgement)
{
    request("x");
    uint32_t id = packet_id_of(receive(server));
    send_to_client(datagram(0x300, 0, id, 0x50, 0xD7, "data", 1));
    pump();
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(receive(acks, 50), "");
    send_to_client(datagram(0x300, 0, id, 0x50, 0xD7, "data"));
    pump();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].data, "data");
}

TEST_F(Npa, ErrorFlagsGiveTheStatus)
{
    request("x");
    uint32_t id = packet_id_of(receive(server));
    send_to_client(datagram(0, 0, id, 0xD8, 0xD7, ""));
    pump();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, 0x88);
}

TEST_F(Npa, ReplyForAnotherCommandIsIgnored)
{
    request("x");
    uint32_t id = packet_id_of(receive(server));
    send_to_client(datagram(0x400, 0, id + 1, 0x50, 0xD7, "wrong id"));
    send_to_client(datagram(0x400, 0, id, 0x50, 0xD9, "wrong subcommand"));
    pump();
    EXPECT_TRUE(replies.empty());
    send_to_client(datagram(0x400, 0, 0, 0x50, 0xD7, "no id"));
    pump();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].data, "no id");
}

TEST_F(Npa, SilentServerTimesOutAfterFourSends)
{
    long long start = fake_now;
    request("first");
    request("second");
    int sends = 0;
    std::string first;
    for (int step = 0; step <= 20; ++step) {
        fake_now = start + step * 1000;
        npa_timer_step();
        for (std::string d; !(d = receive(server, 10)).empty();) {
            if (d.substr(13) == "first")
                ++sends;
            else
                first = d;
        }
        if (step < 20)
            EXPECT_TRUE(replies.empty()) << "at second " << step;
    }
    EXPECT_EQ(sends, 4);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, NPA_TIMEOUT);
    EXPECT_EQ(first.substr(13), "second");   // the next command went out
    long ms = npa_timer_step();
    EXPECT_EQ(ms, 5000);
}

TEST_F(Npa, AReplyStopsTheResending)
{
    long long start = fake_now;
    request("x");
    uint32_t id = packet_id_of(receive(server));
    send_to_client(datagram(0x500, 0, id, 0x70, 0xD7, "part"));   // more to come
    pump();
    fake_now = start + 29000;
    npa_timer_step();
    EXPECT_EQ(receive(server, 20), "") << "no resend while the reply comes in";
    EXPECT_TRUE(replies.empty());
    fake_now = start + 31000;
    npa_timer_step();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, NPA_CONNECT_TIMEOUT);
    // The rest of the expired reply calls nothing a second time.
    send_to_client(datagram(0x501, 1, id, 0x50, 0, "rest"));
    pump();
    EXPECT_EQ(replies.size(), 1u);
}

// A reply to the first send and one to a resend (with its own reply id)
// come in side by side: the first one finished ends the command, the other
// one, its remaining datagrams and its expiry call nothing.
TEST_F(Npa, TwoRepliesToOneCommandCallBackOnce)
{
    long long start = fake_now;
    request("x");
    uint32_t id = packet_id_of(receive(server));
    send_to_client(datagram(0x600, 0, id, 0x70, 0xD7, "A"));
    send_to_client(datagram(0x700, 0, id, 0x70, 0xD7, "a"));
    pump();
    send_to_client(datagram(0x601, 1, id, 0x50, 0, "B"));
    pump();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].data, "AB");
    send_to_client(datagram(0x701, 1, id, 0x50, 0, "b"));
    pump();
    fake_now = start + 31000;
    npa_timer_step();
    EXPECT_EQ(replies.size(), 1u);
}

// A callback that queues the next command for the same print server, as a
// probe's steps do, after a reply and after a time-out: each goes out and
// ends once.
std::vector<std::string>* chain_log = nullptr;
sockaddr_in chain_server{};
void chain_step(NpaSession* s)
{
    chain_log->push_back(std::to_string(s->status));
    if (chain_log->size() < 3) {
        std::string next = "next" + std::to_string(chain_log->size());
        npa_send(chain_server, 0x29, 0x01, 0xE0, 0xD7,
                 reinterpret_cast<const unsigned char*>(next.data()), next.size(), 1, chain_step,
                 nullptr);
    }
}

TEST_F(Npa, CallbacksQueueTheNextCommand)
{
    std::vector<std::string> log;
    chain_log = &log;
    chain_server = server_addr;
    long long start = fake_now;
    npa_send(server_addr, 0x29, 0x01, 0xE0, 0xD7, reinterpret_cast<const unsigned char*>("a"), 1,
             1, chain_step, nullptr);
    uint32_t id = packet_id_of(receive(server));
    send_to_client(datagram(0, 0, id, 0x50, 0xD7, "r"));
    pump();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(receive(server).substr(13), "next1");
    // The second command gets no answer: four sends, then its time-out
    // queues the third, which goes out at once.
    for (int step = 1; step <= 21; ++step) {
        fake_now = start + step * 1000;
        npa_timer_step();
    }
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "1");
    std::string last;
    for (std::string d; !(d = receive(server, 20)).empty();)
        last = d;
    EXPECT_EQ(last.substr(13), "next2");
    chain_log = nullptr;
}

TEST_F(Npa, PacketIdsSkipZero)
{
    npa_set_next_packet_id(0xffffffffu);
    request("a");
    EXPECT_EQ(packet_id_of(receive(server)), 0xffffffffu);
    request("b");   // queued behind the first
    uint32_t id = 0xffffffffu;
    send_to_client(datagram(0, 0, id, 0x50, 0xD7, ""));
    pump();
    EXPECT_EQ(packet_id_of(receive(server)), 1u);
}

// A refusal ends only the command in flight to the refused address and
// port: not one to another print server, not one whose print server refused
// an acknowledgement, not one whose reply is coming in (its print server
// answers, and the refusal is of an earlier send), not one that is not sent
// yet (queued behind it, it goes out at once).
TEST_F(Npa, ARefusalEndsOnlyTheCommandSentThere)
{
    enum Destination { ANOTHER_ADDRESS, ACK_PORT, COMMAND_DESTINATION };
    // (name, refused destination, whether the first block of the reply came
    // before, ends the command)
    const struct {
        const char* name;
        Destination to;
        bool answering;
        bool ends;
    } cases[] = {
        {"another address", ANOTHER_ADDRESS, false, false},
        {"the acknowledgement port", ACK_PORT, false, false},
        {"the command's destination, answering", COMMAND_DESTINATION, true, false},
        {"the command's destination", COMMAND_DESTINATION, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request("first");
        request("second");
        std::string sent = receive(server);
        EXPECT_EQ(sent.substr(13), "first");
        if (c.answering) {
            send_to_client(datagram(0x800, 0, packet_id_of(sent), 0x70, 0xD7, "part"));
            pump();
        }
        sockaddr_in to = server_addr;
        if (c.to == ANOTHER_ADDRESS)
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
        else if (c.to == ACK_PORT)
            to.sin_port = ack_addr.sin_port;
        npa_refused(to);
        ASSERT_EQ(replies.size(), c.ends ? 1u : 0u);
        if (c.ends) {
            EXPECT_EQ(replies[0].status, NPA_TIMEOUT);
            EXPECT_EQ(receive(server).substr(13), "second");
        } else {
            EXPECT_EQ(receive(server, 20), "") << "the second command went out";
        }
        // A fresh client for the next case.
        TearDown();
        SetUp();
    }
}

// The kernel's report of a refused datagram, read from the socket: the
// command sent to a closed port ends after one send, while the one to a
// print server that stays silent keeps its four sends and its time-out.
TEST_F(Npa, AClosedPortEndsItsCommandAndNoOther)
{
    sockaddr_in closed{};
    int gone = bound_socket(&closed);
    close(gone);
    long long start = fake_now;
    npa_send(closed, 0x29, 0x01, 0xE0, 0xD7, reinterpret_cast<const unsigned char*>("c"), 1, 1,
             on_reply, nullptr);
    request("silent");
    pollfd p{npa_socket(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1) << "no report of the refusal";
    EXPECT_TRUE(p.revents & POLLERR);
    read_npa_packet();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, NPA_TIMEOUT);
    int sends = 0;
    for (int step = 0; step <= 20; ++step) {
        fake_now = start + step * 1000;
        npa_timer_step();
        for (std::string d; !(d = receive(server, 10)).empty();)
            ++sends;
    }
    EXPECT_EQ(sends, 4);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1].status, NPA_TIMEOUT);
}

}  // namespace
