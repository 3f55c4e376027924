// Transport, request tables, time-outs and the event pump of the client
// library, against a fake server on loopback with a fake clock.
#include <chrono>
#include <cstdlib>
#include <functional>

#include "client_fixture.h"
#include "client/tags.h"
#include "runtime/display.h"

namespace {

AdapterAddress kind1()
{
    AdapterAddress a{};
    a.kind = 1;
    a.ip[0] = 10;
    a.ip[3] = 5;
    a.port_char = '1';
    return a;
}

using TransportTest = ClientTest;

TEST_F(TransportTest, FragmentsFollowMaxData)
{
    int max_data = qv_max_data();
    struct Case {
        uint32_t length;
        std::vector<std::pair<uint16_t, size_t>> fragments;   // flags, datagram size
    } cases[] = {
        {0, {{0, 17}}},
        {(uint32_t)max_data, {{0, 17 + (size_t)max_data}}},
        {(uint32_t)max_data + 1, {{QV_FLAG_CONTINUE, 17 + (size_t)max_data}, {0, 18}}},
    };
    for (const Case& c : cases) {
        Bytes body(c.length, 0x41);
        ASSERT_EQ(qv_send_packet(4, 1, 0, body.data(), c.length, record_decoded, 1), 1);
        std::vector<Datagram> got = server->drain();
        ASSERT_EQ(got.size(), c.fragments.size()) << c.length;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].flags(), c.fragments[i].first);
            EXPECT_EQ(got[i].bytes.size(), c.fragments[i].second);
            EXPECT_EQ(got[i].seq(), i);
            EXPECT_EQ(got[i].length_field(), c.length + 11);
            EXPECT_EQ(got[i].srv(), 0);
        }
    }
}

TEST_F(TransportTest, RequestBodiesOnTheWire)
{
    AdapterAddress a = kind1();
    uint16_t index = 3;
    struct Case {
        const char* name;
        std::function<int()> send;
        uint8_t command, sub;
        Bytes body;
    } cases[] = {
        {"get printer entry", [&] { return qv_get_printer_entry(&a, record_decoded, 1); }, 1, 2,
         {1, 10, 0, 0, 5, '1'}},
        {"press button 65537", [&] { return qv_press_button(&a, 65537, record_decoded, 1); }, 2, 6,
         {1, 10, 0, 0, 5, '1', 0, 1}},
        {"get tag vars", [&] { return qv_get_tag_vars(&a, 5, 2, nullptr, record_decoded, 1); }, 5,
         240, {1, 10, 0, 0, 5, '1', 2, 0}},
        {"get tag vars index 3", [&] { return qv_get_tag_vars(&a, 4, 2, &index, record_decoded, 1); },
         4, 240, {1, 10, 0, 0, 5, '1', 2, 1, 0, 3}},
        {"add printer, empty read community",
         [&] { return qv_add_printer(&a, "p", "", "w", record_decoded, 1); }, 1, 3,
         {1, 10, 0, 0, 5, '1', 1, 'p', 0, 0, 0, 1, 'w', 0}},
        {"register status", [&] { return qv_register_status(&a, record_decoded, 1); }, 3, 5,
         {1, 10, 0, 0, 5, '1'}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.send(), 1) << c.name;
        Datagram d;
        ASSERT_TRUE(server->receive(&d)) << c.name;
        EXPECT_EQ(d.command(), c.command) << c.name;
        EXPECT_EQ(d.sub(), c.sub) << c.name;
        EXPECT_EQ(d.data(), c.body) << c.name;
    }
    Datagram d;
    qv_get_printer_entry(&a, record_decoded, 1);
    ASSERT_TRUE(server->receive(&d));
    EXPECT_EQ(d.bytes.size(), 23u);
}

TEST_F(TransportTest, EncodingFailuresSendNothing)
{
    AdapterAddress bad{};
    bad.kind = 9;
    std::string long_name(256, 'x');
    AdapterAddress a = kind1();
    testing::internal::CaptureStdout();
    EXPECT_EQ(qv_get_printer_entry(&bad, record_decoded, 1), -1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "UNKNOWN address type in qv_put_adapter\n");
    EXPECT_EQ(qv_add_printer(&a, long_name.c_str(), "r", "w", record_decoded, 1), -1);
    EXPECT_TRUE(server->drain(20).empty());
    EXPECT_EQ(sentq_count(), 0);
    EXPECT_EQ(session_count(), 0);
}

TEST_F(TransportTest, UnacknowledgedRequestResentEveryThreeSecondsThenTimesOut)
{
    Bytes body(qv_max_data() * 2, 1);   // two fragments
    ASSERT_EQ(qv_send_packet(2, 1, 0, body.data(), (uint32_t)body.size(), record_decoded, 7), 1);
    std::vector<Datagram> first = server->drain();
    ASSERT_EQ(first.size(), 2u);
    // Acknowledge fragment 1 only.
    server->send(packet(QV_FLAG_ACK, 1, first[1].cli(), 0, 2, 1));
    pump(2);
    fake_now += 2;
    qv_next_timeout_ms(nullptr);
    EXPECT_TRUE(server->drain(20).empty());   // the ACK re-armed the deadline
    fake_now += 1;
    qv_next_timeout_ms(nullptr);
    std::vector<Datagram> resent = server->drain();
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_EQ(resent[0].seq(), 0);
    EXPECT_EQ(resent[0].flags(), QV_FLAG_RETRANSMIT | QV_FLAG_CONTINUE);
    // Every 3 s until 180 s after the send.
    int resends = 1;
    while (calls.empty() && fake_now < 1000000 + 200) {
        fake_now += 1;
        qv_next_timeout_ms(nullptr);
        resends += (int)server->drain(5).size();
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(fake_now, 1000000 + 180);
    EXPECT_EQ(calls[0].type, QV_ERROR);
    EXPECT_EQ(calls[0].code, 0);
    EXPECT_EQ(calls[0].text, "Transmit timeout");
    EXPECT_EQ(calls[0].user, 7);
    EXPECT_GE(resends, 58);
    EXPECT_EQ(sentq_count(), 0);
    EXPECT_EQ(session_count(), 0);
}

TEST_F(TransportTest, TimeOutsOfUndecodedRequestsGiveNull)
{
    ASSERT_EQ(qv_send_packet(1, 1, 0, nullptr, 0, record_undecoded, 5), 1);
    ASSERT_EQ(qv_send_packet(2, 1, 0, nullptr, 0, record_decoded, 6), 1);
    fake_now += 180;
    qv_next_timeout_ms(nullptr);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].null_reply);
    EXPECT_EQ(calls[0].user, 0);
    EXPECT_EQ(calls[1].type, QV_ERROR);
    EXPECT_EQ(calls[1].text, "Transmit timeout");
}

TEST_F(TransportTest, FinIsAnsweredWithDoneAndArmsFinWait)
{
    ASSERT_EQ(qv_send_packet(2, 1, 0, nullptr, 0, record_decoded, 1), 1);
    Datagram d;
    ASSERT_TRUE(server->receive(&d));
    server->send(packet(QV_FLAG_FIN, 0, d.cli(), 0, 2, 1));
    pump(2);
    Datagram done;
    ASSERT_TRUE(server->receive(&done));
    EXPECT_EQ(done.bytes.size(), 18u);
    EXPECT_EQ(done.flags(), QV_FLAG_DONE);
    EXPECT_EQ(done.cli(), d.cli());
    // A server that FINs but never replies: the request ends 180 s after
    // it was sent.
    fake_now += 179;
    qv_next_timeout_ms(nullptr);
    EXPECT_TRUE(calls.empty());
    fake_now += 1;
    qv_next_timeout_ms(nullptr);
    server->drain(10);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Transmit timeout");
    // A FIN for an unknown request is still answered.
    server->send(packet(QV_FLAG_FIN, 0, 999, 0, 2, 1));
    pump(2);
    ASSERT_TRUE(server->receive(&done));
    EXPECT_EQ(done.flags(), QV_FLAG_DONE);
}

TEST_F(TransportTest, ReplyFragmentsOutOfOrderAndTwiceAreJoinedOnce)
{
    ASSERT_EQ(qv_send_packet(1, 1, 0, nullptr, 0, record_undecoded, 3), 1);
    Datagram req;
    ASSERT_TRUE(server->receive(&req));
    uint16_t cli = req.cli();
    server->send(packet(0, 2, cli, 12, 1, 9, {'C'}));
    server->send(packet(QV_FLAG_CONTINUE, 0, cli, 12, 1, 9, {'A'}));
    server->send(packet(QV_FLAG_CONTINUE, 0, cli, 12, 1, 9, {'A'}));
    server->send(packet(QV_FLAG_CONTINUE | QV_FLAG_RETRANSMIT, 1, cli, 12, 1, 9, {'B'}));
    pump(6);
    std::vector<Datagram> got = server->drain();
    // Three ACKs (the network's copy of fragment 0 is not answered again,
    // the server's resend of a fragment is) and one FIN.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].flags(), QV_FLAG_ACK);
    EXPECT_EQ(got[1].flags(), QV_FLAG_ACK | QV_FLAG_CONTINUE);
    EXPECT_EQ(got[2].flags(), QV_FLAG_ACK | QV_FLAG_CONTINUE | QV_FLAG_RETRANSMIT);
    EXPECT_EQ(got[3].flags(), QV_FLAG_FIN);
    EXPECT_EQ(got[3].seq(), 1);   // built from the fragment that completed the reply
    for (const Datagram& g : got) {
        EXPECT_EQ(g.bytes.size(), 18u);
        EXPECT_EQ(g.srv(), 12);
    }
    EXPECT_EQ(sentq_count(), 0);   // the first reply fragment ended the Sentq entry
    EXPECT_TRUE(calls.empty());
    // A copy the server sends again of a fragment held is answered.
    server->send(packet(QV_FLAG_CONTINUE | QV_FLAG_RETRANSMIT, 0, cli, 12, 1, 9, {'A'}));
    pump(2);
    got = server->drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].flags(), QV_FLAG_ACK | QV_FLAG_CONTINUE | QV_FLAG_RETRANSMIT);
    server->send(packet(QV_FLAG_DONE, 0, cli, 12, 1, 9));
    server->send(packet(QV_FLAG_DONE, 0, cli, 12, 1, 9));
    pump(3);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].data, (Bytes{'A', 'B', 'C'}));
    EXPECT_EQ(session_count(), 0);
    EXPECT_EQ(active_count(), 0);
    EXPECT_TRUE(server->drain(20).empty());   // a DONE is never answered
}

TEST_F(TransportTest, OneReplyPerRequest)
{
    // A server that took the request twice answers it under two srv_idents;
    // each reply is acknowledged, the second is dropped: one FIN, one call.
    for (bool kept : {false, true}) {
        calls.clear();
        ASSERT_EQ(qv_send_packet(2, 1, kept ? QV_SESSION_KEEP : 0, nullptr, 0, record_decoded, 5), 1);
        Datagram req;
        ASSERT_TRUE(server->receive(&req));
        uint16_t cli = req.cli();
        Bytes panel = {0, 0, 0, 0, 0, 0, 0, 0, 1};
        server->send(packet(0, 0, cli, 20, 2, 7, panel));
        server->send(packet(0, 0, cli, 21, 2, 7, panel));
        pump(3);
        std::vector<Datagram> got = server->drain();
        int acks = 0, fins = 0;
        for (const Datagram& d : got) {
            acks += d.flags() == QV_FLAG_ACK;
            fins += d.flags() == QV_FLAG_FIN;
        }
        EXPECT_EQ(acks, 2) << kept;
        // A kept session takes every message (its updates).
        EXPECT_EQ(fins, kept ? 2 : 1) << kept;
        server->send(packet(QV_FLAG_DONE, 0, cli, 20, 2, 7));
        server->send(packet(QV_FLAG_DONE, 0, cli, 21, 2, 7));
        pump(3);
        EXPECT_EQ(calls.size(), kept ? 2u : 1u) << kept;
        // A third reply after the delivery: acknowledged and dropped.
        server->send(packet(0, 0, cli, 22, 2, 7, panel));
        pump(2);
        EXPECT_EQ(server->drain().size(), kept ? 2u : 1u);
        EXPECT_EQ(active_count(), kept ? 1 : 0);
        qv_reset_tables();
    }
}

TEST_F(TransportTest, RepliesOfMoreFragmentsThanARequestMayHave)
{
    // A long printer list: 300 fragments are joined in order; fragments
    // past the reply's bound are acknowledged and dropped.
    ASSERT_EQ(qv_send_packet(1, 1, 0, nullptr, 0, record_undecoded, 0), 1);
    Datagram req;
    ASSERT_TRUE(server->receive(&req));
    const int fragments = 300;
    Bytes whole;
    for (int seq : {QV_MAX_REPLY_FRAGMENTS, QV_MAX_REPLY_FRAGMENTS + 1})
        server->send(packet(QV_FLAG_CONTINUE, (uint16_t)seq, req.cli(), 70, 1, 9, {0xEE}));
    for (int seq = 0; seq < fragments; ++seq) {
        Bytes part(1000, uint8_t(seq));
        whole.insert(whole.end(), part.begin(), part.end());
        uint16_t flags = seq + 1 < fragments ? QV_FLAG_CONTINUE : 0;
        server->send(packet(flags, (uint16_t)seq, req.cli(), 70, 1, 9, part));
        if (seq % 50 == 49)
            pump(1);
    }
    pump();
    server->drain(20);
    server->send(packet(QV_FLAG_DONE, 0, req.cli(), 70, 1, 9));
    pump();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].null_reply);
    EXPECT_EQ(calls[0].data, whole);
}

TEST_F(TransportTest, DoneBeforeTheLastFragmentIsIgnored)
{
    ASSERT_EQ(qv_send_packet(1, 1, 0, nullptr, 0, record_undecoded, 3), 1);
    Datagram req;
    ASSERT_TRUE(server->receive(&req));
    uint16_t cli = req.cli();
    struct Step {
        Bytes datagram;
        size_t calls_after;
    } steps[] = {
        {packet(QV_FLAG_CONTINUE, 0, cli, 30, 1, 9, {'A'}), 0},
        {packet(QV_FLAG_DONE, 0, cli, 30, 1, 9), 0},          // nothing after fragment 0
        {packet(0, 2, cli, 30, 1, 9, {'C'}), 0},
        {packet(QV_FLAG_DONE, 0, cli, 30, 1, 9), 0},          // fragment 1 still missing
        {packet(QV_FLAG_CONTINUE, 1, cli, 30, 1, 9, {'B'}), 0},
        {packet(QV_FLAG_DONE, 0, cli, 30, 1, 9), 1},          // all held: delivered
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        server->send(steps[i].datagram);
        pump(2);
        EXPECT_EQ(calls.size(), steps[i].calls_after) << i;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].data, (Bytes{'A', 'B', 'C'}));
    EXPECT_EQ(active_count(), 0);
    // A reply that stops after an early DONE ends with its time-out.
    calls.clear();
    ASSERT_EQ(qv_send_packet(2, 1, 0, nullptr, 0, record_decoded, 4), 1);
    ASSERT_TRUE(server->receive(&req));
    server->send(packet(QV_FLAG_CONTINUE, 0, req.cli(), 31, 2, 7, {0}));
    server->send(packet(QV_FLAG_DONE, 0, req.cli(), 31, 2, 7));
    pump(3);
    EXPECT_TRUE(calls.empty());
    fake_now += QV_COMMAND_TIMEOUT;
    EXPECT_EQ(qv_process_events(-1, 0, 0), PumpResult::WaitEnded);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Transmit timeout");
    EXPECT_EQ(session_count(), 0);
}

TEST_F(TransportTest, PumpReturnsOnceATimeOutReportRan)
{
    // The only deadline is the data time-out of a reply that stopped after
    // its first fragment: once it has run, nothing is left to wait for and
    // the pump returns instead of waiting without limit.
    ASSERT_EQ(qv_send_packet(6, 2, 0, nullptr, 0, record_decoded, 8), 1);
    Datagram req;
    ASSERT_TRUE(server->receive(&req));
    server->send(packet(QV_FLAG_CONTINUE, 0, req.cli(), 50, 6, 2));
    pump(2);
    server->drain(10);
    EXPECT_EQ(sentq_count(), 0);
    fake_now += QV_COMMAND_TIMEOUT;
    EXPECT_EQ(qv_process_events(-1, 0, 0), PumpResult::WaitEnded);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Transmit timeout");
    EXPECT_EQ(session_count() + sentq_count() + active_count(), 0);
    EXPECT_EQ(qv_process_events(-1, 0, 0), PumpResult::WaitEnded);   // empty tables: no wait
}

TEST_F(TransportTest, WaitThatRunsOutRunsBothTimerPasses)
{
    // The data time-out of a reply (Active table) falls due while the pump
    // waits: the pass after the wait reports it within the same call.
    qv_set_clock(nullptr);
    qv_set_time_scale(1000);   // 180 s of library time are 180 ms
    ASSERT_EQ(qv_send_packet(2, 1, 0, nullptr, 0, record_decoded, 6), 1);
    Datagram req;
    ASSERT_TRUE(server->receive(&req));
    server->send(packet(QV_FLAG_CONTINUE, 0, req.cli(), 60, 2, 7, {0}));
    ASSERT_EQ(qv_process_events(-1, 1, 0), PumpResult::Datagram);
    server->drain(10);
    ASSERT_TRUE(calls.empty());
    EXPECT_EQ(qv_process_events(-1, 5, 0), PumpResult::WaitEnded);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Transmit timeout");
    qv_set_time_scale(1);
}

TEST_F(TransportTest, FinIsResentUntilDoneAndTheReplyTimesOut)
{
    ASSERT_EQ(qv_send_packet(2, 1, 0, nullptr, 0, record_decoded, 1), 1);
    Datagram req;
    ASSERT_TRUE(server->receive(&req));
    server->send(packet(0, 0, req.cli(), 40, 2, 7, {0, 0, 0, 0, 0, 0, 0, 0, 1}));
    pump(2);
    std::vector<Datagram> got = server->drain();
    ASSERT_EQ(got.size(), 2u);   // ACK, FIN
    // Sent again after 3 s, then after twice as long each time up to 12 s.
    std::vector<int> fins;
    for (int s = 1; s <= 179; ++s) {
        fake_now += 1;
        qv_next_timeout_ms(nullptr);
        for (const Datagram& d : server->drain(2)) {
            EXPECT_EQ(d.flags(), QV_FLAG_FIN);
            EXPECT_EQ(d.length_field(), 11);
            EXPECT_EQ(d.srv(), 40);
            fins.push_back(s);
        }
    }
    EXPECT_EQ(fins, (std::vector<int>{3, 9, 21, 33, 45, 57, 69, 81, 93, 105, 117, 129, 141, 153,
                                      165, 177}));
    EXPECT_TRUE(calls.empty());
    fake_now += 1;
    qv_next_timeout_ms(nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Transmit timeout");
    EXPECT_EQ(active_count(), 0);
}

// A program that runs the timer passes from a timer of its own (the X
// manager): the before-send hook arms it at once, and each time it fires it
// runs the passes and re-arms itself for the next deadline, or stays off
// when none is armed.
struct OwnTimer {
    static bool armed;
    static int looks;   // the hook's calls
    static void hook()
    {
        armed = true;
        ++looks;
    }
    static void fire()
    {
        if (!armed)
            return;
        uint32_t ms = 0;
        qv_next_timeout_ms(&ms);
        armed = ms != 0;
    }
};
bool OwnTimer::armed = false;
int OwnTimer::looks = 0;

TEST_F(TransportTest, ReportWhoseDoneIsLostIsFinishedUnderTheProgramsOwnTimer)
{
    FrontEndOps ops{};
    ops.poll_server = OwnTimer::hook;
    const FrontEndOps* before = GetFrontEnd(FRONT_END_X);
    const int mode = GetDisplayMode();
    SetFrontEnd(FRONT_END_X, &ops);
    SetDisplayMode(DISPLAY_X);
    OwnTimer::armed = false;

    AdapterAddress a = kind1();
    ASSERT_EQ(qv_register_status(&a, record_decoded, 42), 1);
    Datagram req;
    ASSERT_TRUE(server->receive(&req));
    const uint16_t cli = req.cli();
    const Bytes report = {1, 0, 0, 0, 3};
    server->send(packet(0, 0, cli, 100, 3, 4, report));
    pump(2);
    server->drain(10);
    server->send(packet(QV_FLAG_DONE, 0, cli, 100, 3, 4));
    pump(2);
    ASSERT_EQ(calls.size(), 1u);
    // Nothing is under way: the program's timer goes off.
    OwnTimer::fire();
    ASSERT_FALSE(OwnTimer::armed);

    // Reports of every printer at once; the DONE of each is lost.
    OwnTimer::looks = 0;
    for (uint16_t srv = 101; srv <= 103; ++srv)
        server->send(packet(0, 0, cli, srv, 3, 4, report));
    pump(3);
    std::vector<Datagram> answers = server->drain();
    ASSERT_EQ(answers.size(), 6u);   // an ACK and a FIN each
    // The complete replies wait for their DONE: the program's timer was
    // asked to look once, and the FINs go again at the protocol's pace
    // without any other datagram or request.
    EXPECT_TRUE(OwnTimer::armed);
    EXPECT_EQ(OwnTimer::looks, 1);
    std::vector<uint16_t> fins;
    for (int s = 1; s <= QV_RESEND_INTERVAL; ++s) {
        fake_now += 1;
        OwnTimer::fire();
        for (const Datagram& d : server->drain(2)) {
            EXPECT_EQ(d.flags(), QV_FLAG_FIN);
            EXPECT_EQ(s, QV_RESEND_INTERVAL);
            fins.push_back(d.srv());
        }
    }
    EXPECT_EQ(fins, (std::vector<uint16_t>{101, 102, 103}));
    for (uint16_t srv = 101; srv <= 103; ++srv)
        server->send(packet(QV_FLAG_DONE, 0, cli, srv, 3, 4));
    pump(2);
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_EQ(active_count(), 0);

    SetDisplayMode(mode);
    SetFrontEnd(FRONT_END_X, before);
}

TEST_F(TransportTest, UnwantedAndForeignDatagrams)
{
    // The fake server learns the client's address from a first request.
    Datagram d;
    ASSERT_EQ(qv_send_packet(6, 4, 0, nullptr, 0, nullptr, 0), 1);
    ASSERT_TRUE(server->receive(&d));
    // Data for no session: acknowledged and dropped.
    server->send(packet(0, 0, 4711, 3, 2, 7));
    pump(2);
    ASSERT_TRUE(server->receive(&d));
    EXPECT_EQ(d.flags(), QV_FLAG_ACK);
    EXPECT_EQ(active_count(), 0);
    // A DONE without an Active entry: dropped, no answer.
    server->send(packet(QV_FLAG_DONE, 0, 1, 77, 2, 7));
    pump(2);
    EXPECT_FALSE(server->receive(&d, 20));
    // A PING is not acknowledged and causes one Ping client request.
    server->send(packet(QV_FLAG_PING, 0, 0, 0, 6, 8));
    pump(2);
    std::vector<Datagram> got = server->drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].command(), 6);
    EXPECT_EQ(got[0].sub(), 8);
    EXPECT_EQ(got[0].flags(), 0);
    EXPECT_EQ(sentq_count(), 2);
    // A datagram from another port than the server's is not answered.
    FakeServer other;
    ASSERT_EQ(qv_send_packet(2, 1, 0, nullptr, 0, record_decoded, 1), 1);
    ASSERT_TRUE(server->receive(&d));
    int client_port = 0;
    {
        // Learn the client's port from the fake server's socket.
        sockaddr_in a{};
        socklen_t n = sizeof a;
        Bytes b = packet(0, 0, d.cli(), 5, 2, 7);
        // Send from the other socket to the client's port.
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in me{};
        me.sin_family = AF_INET;
        me.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in client{};
        getsockname(qv_client_socket(), (sockaddr*)&client, &n);
        client_port = ntohs(client.sin_port);
        client.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(s, b.data(), b.size(), 0, (sockaddr*)&client, sizeof client);
        close(s);
        (void)a;
        (void)me;
    }
    pump(2);
    EXPECT_NE(client_port, 0);
    EXPECT_FALSE(server->receive(&d, 20));
    EXPECT_EQ(active_count(), 0);
    // Shorter than a header, or longer than the receive buffer: refused.
    server->send(Bytes(10, 0xBA));
    Bytes huge = packet(0, 0, d.cli(), 6, 2, 7, Bytes(QV_RECV_BUFFER_SIZE, 1));
    server->send(huge);
    pump(3);
    EXPECT_FALSE(server->receive(&d, 20));
    EXPECT_EQ(active_count(), 0);
}

TEST_F(TransportTest, SendsThatCannotGoOutEndWithAnError)
{
    // More than 200 fragments.
    qv_set_packet_size(64);
    Bytes body(38 * 200 + 1, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(qv_send_packet(4, 1, 0, body.data(), (uint32_t)body.size(), record_decoded, 9), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("more than 200 fragments"),
              std::string::npos);
    EXPECT_TRUE(server->drain(20).empty());
    EXPECT_TRUE(calls.empty());
    qv_next_timeout_ms(nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].type, QV_ERROR);
    EXPECT_EQ(calls[0].user, 9);
    EXPECT_EQ(sentq_count(), 0);
    // No socket: the undecoded request gets its null form.
    qv_close();
    calls.clear();
    EXPECT_EQ(qv_send_packet(1, 1, 0, nullptr, 0, record_undecoded, 1), 0);
    EXPECT_EQ(qv_process_events(-1, 0, 0), PumpResult::WaitEnded);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].null_reply);
    // And the blocking calls fail instead of waiting.
    AdapterAddress** list = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(qv_get_printer_list(&list, &count), 0);
    EXPECT_EQ(qv_get_tag_definitions(), 0);
}

TEST_F(TransportTest, KeptSessionLivesUntilUnregistrationSucceeds)
{
    AdapterAddress a = kind1();
    ASSERT_EQ(qv_register_status(&a, record_decoded, 42), 1);
    Datagram req;
    ASSERT_TRUE(server->receive(&req));
    uint16_t cli = req.cli();
    Bytes report = {1, 0, 0, 0, 3};
    auto deliver = [&](uint16_t srv, uint8_t sub, const Bytes& data) {
        server->send(packet(0, 0, cli, srv, 3, sub, data));
        pump(2);
        server->drain(10);
        server->send(packet(QV_FLAG_DONE, 0, cli, srv, 3, sub));
        pump(2);
    };
    deliver(100, 4, report);
    deliver(101, 4, report);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].type, QV_STATUS_CODE);
    EXPECT_EQ(calls[1].user, 42);
    EXPECT_EQ(session_count(), 1);
    // An update whose DONE never comes times out; the session stays.
    server->send(packet(0, 0, cli, 102, 3, 4, report));
    pump(2);
    fake_now += 180;
    qv_next_timeout_ms(nullptr);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].text, "Transmit timeout");
    EXPECT_EQ(session_count(), 1);
    deliver(103, 4, report);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].type, QV_STATUS_CODE);
    // The success reply of Unregister status under the registration's
    // cli_ident ends the kept session.
    deliver(104, 6, {});
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[4].type, QV_SUCCESS);
    EXPECT_EQ(calls[4].success_code, 12);
    EXPECT_EQ(session_count(), 0);
    // Later updates are acknowledged and dropped.
    server->send(packet(0, 0, cli, 105, 3, 4, report));
    pump(2);
    EXPECT_EQ(active_count(), 0);
}

TEST_F(TransportTest, PumpWaitsForTheSoonerOfDeadlineAndCallersTime)
{
    qv_set_clock(nullptr);
    qv_set_time_scale(1);
    // No deadline: the caller's time is the wait.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(qv_process_events(-1, 0, 100000), PumpResult::WaitEnded);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, 90);
    EXPECT_LT(ms, 1000);
    uint32_t next = 123;
    qv_next_timeout_ms(&next);
    EXPECT_EQ(next, 0u);
    // A deadline 3 s away and a caller's 100 us: the caller's time.
    ASSERT_EQ(qv_send_packet(2, 1, 0, nullptr, 0, record_decoded, 1), 1);
    server->drain(10);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(qv_process_events(-1, 0, 100), PumpResult::WaitEnded);
    ms = std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(ms, 500);
    qv_next_timeout_ms(&next);
    EXPECT_GE(next, 2000u);
    EXPECT_LE(next, 3000u);
    // A readable caller descriptor gives 2.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(qv_process_events(fds[0], 5, 0), PumpResult::FdReadable);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(TransportTest, TimeScaleShortensResends)
{
    qv_set_clock(nullptr);
    qv_set_time_scale(30);
    ASSERT_EQ(qv_send_packet(2, 1, 0, nullptr, 0, record_decoded, 1), 1);
    Datagram d;
    ASSERT_TRUE(server->receive(&d));
    auto start = std::chrono::steady_clock::now();
    while (!server->receive(&d, 0) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
        qv_process_events(-1, 0, 10000);
    EXPECT_EQ(d.flags(), QV_FLAG_RETRANSMIT);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(ms, 1000);   // 3 s of library time is 100 ms here
    qv_set_time_scale(1);
}

}  // namespace
