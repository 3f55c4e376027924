// Request numbers (taken in turn, never while in use or at rest after their
// request ended) and the bounds of the library's waits for room and for
// replies.
#include <chrono>
#include <functional>

#include "client_fixture.h"
#include "client/server_wait.h"

namespace {

using IdentsTest = ClientTest;

constexpr uint8_t kCommand = QV_PRINTER_LIST, kSub = QV_REFRESH_PRINTER;

// Sends a request without data (flags: its session flags) under the next
// free number; the number the server saw.
int sendRequest(FakeServer* server, uint16_t flags = 0)
{
    EXPECT_EQ(qv_send_packet(kCommand, kSub, flags, nullptr, 0, record_decoded, 7), 1);
    // (Past the control packets that answered the server before.)
    Datagram d;
    while (server->receive(&d))
        if (!(d.flags() & (QV_FLAG_ACK | QV_FLAG_FIN | QV_FLAG_DONE)))
            return d.cli();
    return -1;
}

// The server's reply to the request and its DONE, as the receive path
// takes them: the exchange is over.
void answer(uint16_t cli, uint16_t srv)
{
    for (uint16_t flags : {uint16_t(0), uint16_t(QV_FLAG_DONE)}) {
        Bytes p = packet(flags, 0, cli, srv, kCommand, kSub);
        qv_handle_datagram(p.data(), p.size(), 0, 0);
    }
}

// The number the counter gives when it stands at from.
int nextFrom(uint16_t from)
{
    qv_set_next_cli_ident(from);
    return qv_next_cli_ident();
}

TEST_F(IdentsTest, NumbersSkipThoseInUseAndAtRest)
{
    // Each case ends a request under number 5 its way (or keeps it); the
    // number then serves again only after its rest (-1: never, in use).
    struct Case {
        const char* what;
        std::function<void(FakeServer*)> end;
        long rest;
    } cases[] = {
        {"a kept session holds its number", [](FakeServer* s) { sendRequest(s, QV_SESSION_KEEP); },
         -1},
        {"a request waiting for its reply holds its number", [](FakeServer* s) { sendRequest(s); },
         -1},
        {"a request answered rests a resend interval",
         [](FakeServer* s) { answer((uint16_t)sendRequest(s), 300); }, QV_IDENT_REST_ENDED},
        {"a request timed out rests the command time-out",
         [](FakeServer* s) {
             sendRequest(s);
             fake_now += QV_COMMAND_TIMEOUT;
             qv_next_timeout_ms(nullptr);
             ASSERT_EQ(calls.size(), 1u);
             EXPECT_EQ(calls[0].text, "Transmit timeout");
         },
         QV_IDENT_REST_UNFINISHED},
        {"a request withdrawn rests the command time-out",
         [](FakeServer* s) {
             sendRequest(s);
             qv_withdraw_requests(kCommand, kSub);
         },
         QV_IDENT_REST_UNFINISHED},
    };
    for (const Case& c : cases) {
        qv_close();
        calls.clear();
        fake_now = 1000000;
        ASSERT_EQ(qv_open_socket("127.0.0.1"), 1);
        qv_set_next_cli_ident(5);
        c.end(server);
        server->drain(0);
        const time_t ended = fake_now;
        EXPECT_EQ(nextFrom(5), 6) << c.what;
        fake_now = ended + (c.rest < 0 ? 100000 : c.rest);
        EXPECT_EQ(nextFrom(5), 6) << c.what << ": at the end of the rest";
        fake_now += 1;
        EXPECT_EQ(nextFrom(5), c.rest < 0 ? 6 : 5) << c.what << ": after the rest";
    }
}

TEST_F(IdentsTest, NumbersAreTakenInTurnAndWrap)
{
    // From 65535 on: 65535, then 0 and 1; a number that came free behind
    // the counter waits its turn.
    qv_set_next_cli_ident(65534);
    int first = sendRequest(server);
    answer((uint16_t)first, 300);
    fake_now += QV_IDENT_REST_ENDED + 1;
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i)
        seen.push_back(sendRequest(server));
    EXPECT_EQ(first, 65534);
    EXPECT_EQ(seen, (std::vector<int>{65535, 0, 1}));
    // The counter passes over the numbers in use after the wrap.
    qv_set_next_cli_ident(65535);
    EXPECT_EQ(sendRequest(server), 2);
}

TEST_F(IdentsTest, SendWaitsForAFreeNumberWithinTheCommandTimeOut)
{
    // Every number at rest: the send waits until one comes free, at most
    // the command time-out; none by then, the request fails at once with
    // the time-out's text and goes nowhere.
    struct Case {
        const char* what;
        long rest;        // seconds of protocol time every number rests
        int sent;         // what qv_send_packet gives
    } cases[] = {
        {"a number comes free within the bound", 50, 1},
        {"none comes free", 100000, 0},
    };
    for (const Case& c : cases) {
        qv_close();
        calls.clear();
        ASSERT_EQ(qv_open_socket("127.0.0.1"), 1);
        int sent = -1;
        testing::internal::CaptureStdout();
        double took = fastClock([&] {
            for (int i = 0; i < 65536; ++i)
                qv_rest_ident((uint16_t)i, c.rest);
            EXPECT_EQ(qv_next_cli_ident(), -1) << c.what;
            sent = qv_send_packet(kCommand, kSub, 0, nullptr, 0, record_decoded, 7);
        });
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(sent, c.sent) << c.what;
        EXPECT_LT(took, 2.0) << c.what;
        Datagram d;
        if (c.sent) {
            EXPECT_TRUE(server->receive(&d)) << c.what;
            EXPECT_TRUE(calls.empty()) << c.what;
            continue;
        }
        EXPECT_GE(took, 0.15) << c.what;
        EXPECT_FALSE(server->receive(&d, 20)) << c.what;
        EXPECT_NE(out.find("every request identifier is in use"), std::string::npos);
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0].type, QV_ERROR);
        EXPECT_EQ(calls[0].text, "Transmit timeout");
        EXPECT_EQ(session_count(), 0);
    }
}

TEST_F(IdentsTest, WaitsForRoomEndWithinTheReplyWait)
{
    // A request whose entries never end (a session without its Sentq or
    // Active entry) keeps the room taken: the next send waits the reply
    // wait of protocol time, then fails at once with the time-out's text
    // and sends nothing.
    struct Case {
        const char* what;
        std::function<void()> take, give;
    } cases[] = {
        {"request window full", [] { qv_set_request_window(1); },
         [] { qv_set_request_window(0); }},
        {"flow control's limit reached",
         [] {
             qv_set_flow_control(1);
             while (qv_outstanding_requests() < 100)
                 qv_flow_control_wait(0);
         },
         [] {
             while (qv_outstanding_requests() > 0)
                 qv_lower_outstanding(0);
             qv_set_flow_control(0);
         }},
    };
    for (const Case& c : cases) {
        calls.clear();
        ASSERT_NE(add_session(9, 0, record_decoded, 1), nullptr);
        c.take();
        int sent = -1;
        double took = fastClock(
            [&] { sent = qv_send_packet(kCommand, kSub, 0, nullptr, 0, record_decoded, 2); });
        c.give();
        EXPECT_EQ(sent, 0) << c.what;
        EXPECT_GE(took, 0.9 * kReplyWaitSeconds / 1000) << c.what;
        EXPECT_LT(took, 2.0) << c.what;
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0].user, 2) << c.what;
        EXPECT_EQ(calls[0].text, "Transmit timeout") << c.what;
        Datagram d;
        EXPECT_FALSE(server->receive(&d, 20)) << c.what;
        remove_session(9, 1);
    }
}

TEST_F(IdentsTest, BlockingCallsEndWithinTheReplyWait)
{
    // A blocking call whose request never ends is withdrawn after the reply
    // wait: the call fails and the number rests as one the server may
    // still answer.
    SessionEntry* s = add_session(11, 0, record_undecoded, 0);
    ASSERT_NE(s, nullptr);
    s->command = QV_PRINTER_LIST;
    s->sub_command = QV_GET_PRINTER_LIST;
    int state = 0;
    double took = fastClock([&] { qv_wait_state(&state, QV_PRINTER_LIST, QV_GET_PRINTER_LIST); });
    EXPECT_EQ(state, -1);
    EXPECT_GE(took, 0.9 * kReplyWaitSeconds / 1000);
    EXPECT_LT(took, 2.0);
    EXPECT_EQ(session_count(), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(qv_ident_resting(11));
    // A server that never answers at all: the calls fail within the
    // protocol's time-out.
    for (const char* what : {"printer list", "tag definitions"}) {
        AdapterAddress** list = nullptr;
        uint32_t count = 0;
        int ok = 1;
        took = fastClock([&] {
            ok = std::string(what) == "printer list" ? qv_get_printer_list(&list, &count)
                                                     : qv_get_tag_definitions();
        });
        EXPECT_EQ(ok, 0) << what;
        EXPECT_LT(took, 2.0) << what;
        server->drain(0);
    }
}

}  // namespace
