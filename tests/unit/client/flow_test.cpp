// The socket's flow: a refusal by the server's host fails the waiting
// requests at once, the pump handles every ready datagram after one wait,
// and the control packets that answer them all go out; the flow-control
// count holds the requests without session flags that have not ended, a
// kept session's request never counting.
#include <chrono>

#include "client_fixture.h"

namespace {

using FlowTest = ClientTest;

// Nothing listens on the server's port any more.
void stop_listening(FakeServer*& server)
{
    delete server;
    server = nullptr;
}

TEST_F(FlowTest, RefusalFailsEveryWaitingRequestAtOnce)
{
    AdapterAddress a{QV_ADDR_PORT_CHAR, {10, 1, 0, 5}, '1', 0};
    struct Case {
        const char* name;
        std::function<int()> send;
        bool undecoded;
    };
    std::vector<Case> cases = {
        {"decoded request", [&] { return qv_get_printer_entry(&a, record_decoded, 1); }, false},
        {"undecoded request", [&] { return qv_send_packet(1, 1, 0, nullptr, 0, record_undecoded, 0); }, true},
        {"kept session", [&] { return qv_register_status(&a, record_decoded, 3); }, false},
    };
    for (const Case& c : cases)
        ASSERT_EQ(c.send(), 1) << c.name;
    // A reply that has begun: its request is answered in part.
    ASSERT_EQ(qv_get_panel(&a, record_decoded, 4), 1);
    std::vector<Datagram> sent = server->drain(50);
    ASSERT_EQ(sent.size(), 4u);
    server->send(packet(QV_FLAG_CONTINUE, 0, sent[3].cli(), 9, 2, 7, {1, 2}));
    pump(2);
    ASSERT_EQ(active_count(), 1);
    calls.clear();

    stop_listening(server);
    // The next datagram to the server draws the refusal; no time passes.
    ASSERT_EQ(qv_send_packet(6, 8, 0, nullptr, 0, record_decoded, 5), 1);
    for (int i = 0; i < 5 && calls.size() < 5; ++i)
        qv_process_events(-1, 0, 200000);
    ASSERT_EQ(calls.size(), 5u);
    for (const Call& call : calls) {
        if (call.null_reply)
            continue;   // the undecoded request's failure form
        EXPECT_EQ(call.type, QV_ERROR) << call.user;
        EXPECT_EQ(call.code, 0) << call.user;
        EXPECT_EQ(call.text, QV_TEXT_REFUSED) << call.user;
    }
    int nulls = 0;
    for (const Call& call : calls)
        nulls += call.null_reply;
    EXPECT_EQ(nulls, 1);
    EXPECT_EQ(session_count(), 0);   // the kept session went with its request
    EXPECT_EQ(sentq_count(), 0);
    EXPECT_EQ(active_count(), 0);
    EXPECT_GE(qv_refusal_count(), 1u);
}

TEST_F(FlowTest, RegistrationWithNothingListeningFailsAtOnce)
{
    qv_close();
    qv_set_clock(nullptr);
    stop_listening(server);
    auto start = std::chrono::steady_clock::now();
    OutsideRef version = nullptr;
    EXPECT_EQ(qv_register_client("127.0.0.1", 0, &version), 0);
    EXPECT_EQ(qv_registration_state(), -1);
    EXPECT_EQ(qv_unregister_client(), 1);   // does not wait either
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0);
}

TEST_F(FlowTest, OneWaitHandlesEveryReadyDatagram)
{
    const int n = 6;
    std::vector<uint16_t> idents;
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(qv_send_packet(1, 10, 0, nullptr, 0, record_decoded, i), 1);
        Datagram d;
        ASSERT_TRUE(server->receive(&d));
        idents.push_back(d.cli());
    }
    for (int i = 0; i < n; ++i)
        server->send(packet(0, 0, idents[i], (uint16_t)(20 + i), 1, 10));
    ASSERT_TRUE(wait_queued(qv_client_socket(), n));
    EXPECT_EQ(qv_process_events(-1, 0, 0), PumpResult::Datagram);
    EXPECT_EQ(active_count(), n);   // every reply taken after the one wait
    // Each one-fragment reply is acknowledged and finished with a FIN.
    std::vector<Datagram> got = server->drain(50);
    ASSERT_EQ(got.size(), 2u * n);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(got[2 * i].flags(), QV_FLAG_ACK);
        EXPECT_EQ(got[2 * i + 1].flags(), QV_FLAG_FIN);
        EXPECT_EQ(got[2 * i].srv(), 20 + i);
        EXPECT_EQ(got[2 * i + 1].srv(), 20 + i);
    }
    for (int i = 0; i < n; ++i)
        server->send(packet(QV_FLAG_DONE, 0, idents[i], (uint16_t)(20 + i), 1, 10));
    ASSERT_TRUE(wait_queued(qv_client_socket(), n));
    EXPECT_EQ(qv_process_events(-1, 0, 0), PumpResult::Datagram);
    EXPECT_EQ(calls.size(), (size_t)n);
    EXPECT_EQ(session_count(), 0);
}

TEST_F(FlowTest, FlowControlCountsOnlyRequestsWithoutSessionFlags)
{
    AdapterAddress a{QV_ADDR_PORT_CHAR, {10, 1, 0, 5}, '1', 0};
    qv_set_flow_control(1);
    // Five requests of others under way.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(qv_flow_control_wait(0));
    auto sent = [&](const std::function<int()>& send) {
        EXPECT_EQ(send(), 1);
        Datagram d;
        while (server->receive(&d))
            if ((d.flags() & (QV_FLAG_ACK | QV_FLAG_FIN | QV_FLAG_DONE)) == 0)
                return d.cli();
        ADD_FAILURE() << "nothing sent";
        return uint16_t(0);
    };
    auto reply = [&](uint16_t cli, uint16_t srv) {
        for (uint16_t flags : {uint16_t(0), uint16_t(QV_FLAG_DONE)}) {
            Bytes p = packet(flags, 0, cli, srv, 6, 5);
            qv_handle_datagram(p.data(), p.size(), 0, 0);
        }
    };
    uint16_t ordinary = 0;
    struct Case {
        const char* what;
        std::function<void()> act;
        int count;  // after it
    } cases[] = {
        {"a kept session's request sent and answered three times",
         [&] {
             const uint16_t cli = sent([&] { return qv_register_status(&a, record_decoded, 1); });
             for (uint16_t srv = 30; srv < 33; ++srv)
                 reply(cli, srv);
         },
         5},
        {"a kept session's request that times out",
         [&] {
             sent([&] { return qv_register_panel(&a, record_decoded, 2); });
             fake_now += QV_COMMAND_TIMEOUT + 1;
             qv_next_timeout_ms(nullptr);
         },
         5},
        {"a kept session's request refused for want of a number",
         [&] {
             fastClock([&] {
                 for (int i = 0; i < 65536; ++i)
                     qv_rest_ident((uint16_t)i, 100000);
                 // Not made: -1, and its callback hears nothing (its
                 // caller asks again later).
                 calls.clear();
                 EXPECT_EQ(qv_register_status(&a, record_decoded, 3), -1);
                 EXPECT_TRUE(calls.empty());
             });
             qv_reset_idents();
         },
         5},
        {"an ordinary request under way",
         [&] { ordinary = sent([&] { return qv_get_panel(&a, record_decoded, 4); }); }, 6},
        {"its reply", [&] { reply(ordinary, 40); }, 5},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(qv_outstanding_requests(), c.count) << c.what;
    }
    while (qv_outstanding_requests() > 0)
        qv_lower_outstanding(0);
    qv_set_flow_control(0);
}

}  // namespace
