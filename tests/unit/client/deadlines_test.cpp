// The timer passes take requests and replies in the order of their
// deadlines: a pass looks at what is due and the next one, however many are
// under way, and the queue follows every change of a deadline.
#include <random>

#include "client_fixture.h"

namespace {

using DeadlineTest = ClientTest;

constexpr uint32_t kServerIp = 0x0100007F;  // 127.0.0.1 in network order

// A server datagram handled as if it had come from the socket.
void arrive(const Bytes& p)
{
    Bytes copy = p;
    qv_handle_datagram(copy.data(), copy.size(), kServerIp, 9199);
}

// The soonest armed deadline of the tables, found by looking at each entry.
time_t walked_sentq()
{
    time_t soonest = 0;
    for (int i = 0; SentqEntry* e = sentq_at(i); ++i)
        for (time_t d : {e->ack_deadline, e->command_deadline, e->fin_deadline})
            if (d != 0 && (soonest == 0 || d < soonest))
                soonest = d;
    return soonest;
}

time_t walked_active()
{
    time_t soonest = 0;
    for (int i = 0; ActiveEntry* e = active_at(i); ++i)
        for (time_t d : {e->data_deadline, e->fin_deadline})
            if (d != 0 && (soonest == 0 || d < soonest))
                soonest = d;
    return soonest;
}

// Entries looked at by one call of the timer passes.
unsigned long visits_of(long (*pass)())
{
    unsigned long before = qv_deadline_visits();
    pass();
    return qv_deadline_visits() - before;
}

TEST_F(DeadlineTest, APassLooksAtWhatIsDueNotAtWhatIsUnderWay)
{
    // 3,000 requests sent over three seconds, none acknowledged: their
    // resend deadlines fall due a thousand a second.
    constexpr int kPerSecond = 1000;
    const time_t start = fake_now;
    for (int second = 0; second < 3; ++second) {
        fake_now = start + second;
        for (int i = 0; i < kPerSecond; ++i)
            ASSERT_EQ(qv_send_packet(2, 1, 0, nullptr, 0, record_decoded, i), 1);
    }
    EXPECT_EQ(visits_of(sentq_timeouts), 1u) << "nothing due: the soonest alone";
    EXPECT_EQ(sentq_timeouts(), 1) << "the first resends are a second away";

    // Replies under way to the last thousand: a first fragment each, more
    // to come.
    for (int i = 0; i < kPerSecond; ++i) {
        const uint16_t cli = uint16_t(2 * kPerSecond + 1 + i);
        arrive(packet(QV_FLAG_CONTINUE, 0, cli, uint16_t(100 + i), 2, 7, {1, 2}));
    }
    ASSERT_EQ(active_count(), kPerSecond);
    EXPECT_EQ(visits_of(active_timeouts), 1u);

    const unsigned long resent = qv_resend_count();
    fake_now = start + 3;
    EXPECT_EQ(visits_of(sentq_timeouts), unsigned(kPerSecond) + 1)
        << "the thousand due, and the next";
    EXPECT_EQ(qv_resend_count() - resent, unsigned(kPerSecond));
    EXPECT_EQ(visits_of(sentq_timeouts), 1u) << "resent ones are 3 s away again";
    EXPECT_EQ(visits_of(active_timeouts), 1u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(DeadlineTest, TimeOutsComeInTheOrderOfTheirDeadlines)
{
    // Request numbers against the order of sending: the first request has
    // the highest number; each is sent a second after the one before.
    const uint16_t idents[] = {60000, 30000, 5};
    for (int i = 0; i < 3; ++i) {
        qv_set_next_cli_ident(idents[i]);
        ASSERT_EQ(qv_send_packet(2, 1, 0, nullptr, 0, record_decoded, i), 1);
        fake_now += 1;
    }
    // One pass when all three have run out.
    fake_now += QV_COMMAND_TIMEOUT;
    sentq_timeouts();
    ASSERT_EQ(calls.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(calls[i].user, i) << "time-out " << i;
    EXPECT_EQ(qv_queued_deadlines(), 0u);
}

// Requests sent, acknowledged, FINed, answered in fragments, completed,
// finished and timed out in a random (but fixed) order: after every step
// the queue's soonest deadline is the one the tables hold, and it holds
// exactly the entries with a deadline armed.
TEST_F(DeadlineTest, TheQueueFollowsEveryChange)
{
    std::mt19937 random(83);
    uint16_t next_srv = 1;
    auto any_sentq = [&]() -> SentqEntry* {
        return sentq_count() ? sentq_at(int(random() % sentq_count())) : nullptr;
    };
    auto any_active = [&]() -> ActiveEntry* {
        return active_count() ? active_at(int(random() % active_count())) : nullptr;
    };
    for (int step = 0; step < 4000; ++step) {
        const unsigned what = random() % 9;
        if (what <= 1) {
            ASSERT_EQ(qv_send_packet(2, 1, what, nullptr, 0, record_decoded, step), 1);
        } else if (what == 2) {
            if (SentqEntry* e = any_sentq())
                arrive(packet(QV_FLAG_ACK, 0, e->cli_ident, 0, 2, 1));
        } else if (what == 3) {
            if (SentqEntry* e = any_sentq())
                arrive(packet(QV_FLAG_FIN, 0, e->cli_ident, 0, 2, 1));
        } else if (what == 4) {
            if (SentqEntry* e = any_sentq())
                arrive(packet(QV_FLAG_CONTINUE, 0, e->cli_ident, next_srv++, 2, 7, {1}));
        } else if (what == 5) {
            if (ActiveEntry* e = any_active())
                arrive(packet(0, 1, e->cli_ident, e->srv_ident, 2, 7, {2}));
        } else if (what == 6) {
            if (ActiveEntry* e = any_active())
                arrive(packet(QV_FLAG_DONE, 0, e->cli_ident, e->srv_ident, 2, 7));
        } else if (what == 7) {
            fake_now += 1 + random() % 20;
        } else {
            qv_next_timeout_ms(nullptr);
        }
        time_t due;
        qv_sentq_soonest(&due);
        ASSERT_EQ(due, walked_sentq()) << "step " << step;
        qv_active_soonest(&due);
        ASSERT_EQ(due, walked_active()) << "step " << step;
        int armed = 0;
        for (int i = 0; SentqEntry* e = sentq_at(i); ++i)
            armed += e->ack_deadline || e->command_deadline || e->fin_deadline;
        for (int i = 0; ActiveEntry* e = active_at(i); ++i)
            armed += e->data_deadline || e->fin_deadline;
        ASSERT_EQ(qv_queued_deadlines(), size_t(armed)) << "step " << step;
    }
    EXPECT_GT(calls.size(), 100u) << "replies and time-outs both came";
}

}  // namespace
