// The order and time-outs of a name's queries to the name servers, as
// glibc's resolver asks them; the pace of the asynchronous resolver's
// name-server queries: a window
// that grows with the answers and halves at a cut; a rate that paces the
// queries, cut only by loss that grows with the rate (a server that loses
// a steady share at random or every other query is asked at the pace it
// answers, a rate limit keeps it near the limit); a retry time-out that
// follows the answer times within its bounds; and the queries under way,
// lost at their due time or by a later one's answer.
#include <chrono>
#include <deque>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/host_names_flights.h"
#include "model/host_names_line.h"
#include "model/host_names_pace.h"
#include "model/host_names_servers.h"

namespace {

using std::chrono::milliseconds;
using Pace = host_names::QueryPace;
using Time = Pace::TimePoint;
const Time kStart = Time() + std::chrono::hours(1);

// Answers n queries (serials first, first + 1, ...) each `took` after it
// was asked, one every `every` from at; the time after the last.
Time answerMany(Pace& pace, int n, uint64_t first, Time at, milliseconds took,
                std::chrono::microseconds every = std::chrono::microseconds(100))
{
    for (int i = 0; i < n; ++i, at += every)
        pace.answered(first + uint64_t(i), at, took);
    return at;
}

// Loses the queries of the serials from first to last.
void loseMany(Pace& pace, uint64_t first, uint64_t last)
{
    for (uint64_t serial = first; serial <= last; ++serial)
        pace.lost(serial);
}

TEST(QueryPace, WindowGrowsWithAnswersAndHalvesAtACut)
{
    Pace pace(milliseconds(5000));
    EXPECT_EQ(pace.window(), Pace::kFirstWindow);
    Time at = answerMany(pace, 20, 1, kStart, milliseconds(5));
    EXPECT_EQ(pace.window(), Pace::kFirstWindow + 20);  // one per answer
    // Queries 1..200 asked; 150 lost: too few outcomes to judge the round.
    pace.lost(150);
    pace.afterLosses(200, at);
    EXPECT_EQ(pace.window(), Pace::kFirstWindow + 20);
    EXPECT_FALSE(pace.cut());
    // Enough of them: with no loss seen before, the loss counts as grown.
    loseMany(pace, 151, 161);
    pace.afterLosses(200, at);
    EXPECT_TRUE(pace.cut());
    const size_t cut = (Pace::kFirstWindow + 20) / 2;
    EXPECT_EQ(pace.window(), cut);
    loseMany(pace, 170, 200);  // asked before the cut: no round's
    pace.afterLosses(200, at);
    EXPECT_EQ(pace.window(), cut);
    // After a cut, one more per window of answers.
    at = answerMany(pace, int(cut) - 1, 201, at, milliseconds(5));
    EXPECT_EQ(pace.window(), cut);
    at = answerMany(pace, 1, 300, at, milliseconds(5));
    EXPECT_EQ(pace.window(), cut + 1);
    // Rounds none of whose queries were answered are judged at once; as
    // long as the loss grows, each halves it, never below the least.
    Pace dropping(milliseconds(5000));
    at = answerMany(dropping, 200, 1, kStart, milliseconds(1), milliseconds(1));
    for (uint64_t round = 1; round <= 20; ++round) {
        dropping.lost(1000 * round);
        dropping.afterLosses(1000 * round, at);
    }
    EXPECT_EQ(dropping.window(), Pace::kLeastWindow);
    Pace growing(milliseconds(5000));
    answerMany(growing, int(2 * Pace::kMostWindow), 1, kStart, milliseconds(5),
               std::chrono::microseconds(1));
    EXPECT_EQ(growing.window(), Pace::kMostWindow);
}

TEST(QueryPace, RetryFollowsTheAnswerTimesWithinItsBounds)
{
    const struct {
        const char* label;
        std::vector<int> answers;  // ms, in turn
        int lossRounds;            // of a round's worth of losses, after the answers
        milliseconds retry;
    } cases[] = {
        // Until the first answer, the wait for a name.
        {"no answer yet", {}, 0, milliseconds(3000)},
        {"a loss before any answer", {}, 1, milliseconds(3000)},
        // The first answer: its time plus four times half of it.
        {"one answer of 100 ms", {100}, 0, milliseconds(300)},
        // Never less than 200 ms beyond the smoothed time: a server that
        // answers late but steadily has its answers' jitter as room.
        {"one answer of 60 ms", {60}, 0, milliseconds(260)},
        {"steady answers of 20 ms", std::vector<int>(50, 20), 0, milliseconds(220)},
        {"steady answers of 1.5 s", std::vector<int>(50, 1500), 0, milliseconds(1700)},
        {"answers of 1 s", {1000, 1000}, 0, milliseconds(2500)},
        {"answers of 2 s", {2000, 2000}, 0, milliseconds(3000)},  // the longest
        // A cut doubles it, up to the longest, until the next answer. Until
        // a cut sets the rate from the answers (one answer is too few), a
        // round's loss is the opening pace's overrun, which tells nothing
        // of the link: each such round is judged as the first and cuts.
        {"a loss after 100 ms", {100}, 1, milliseconds(600)},
        {"two rounds lost whole after 100 ms", {100}, 2, milliseconds(1200)},
        {"three rounds lost whole after 100 ms", {100}, 3, milliseconds(2400)},
    };
    for (const auto& c : cases) {
        Pace pace(milliseconds(3000));
        Time at = kStart;
        uint64_t serial = 0;
        for (int ms : c.answers)
            pace.answered(++serial, at += milliseconds(1), milliseconds(ms));
        for (int round = 1; round <= c.lossRounds; ++round) {
            loseMany(pace, serial + 1, serial + Pace::kRoundSamples);
            serial += Pace::kRoundSamples;
            pace.afterLosses(serial, at);
        }
        EXPECT_EQ(std::chrono::duration_cast<milliseconds>(pace.retryAfter()).count(),
                  c.retry.count())
            << c.label;
    }
    // An answer after a loss sets it from the answer times again.
    Pace pace(milliseconds(3000));
    pace.answered(1, kStart, milliseconds(100));
    loseMany(pace, 2, 1 + Pace::kRoundSamples);
    pace.afterLosses(1 + Pace::kRoundSamples, kStart);
    pace.answered(50, kStart, milliseconds(100));
    EXPECT_LT(pace.retryAfter(), milliseconds(600));
}

// A name server that answers 5,000 queries a second, each at least 1 ms
// after it was asked, from a queue that holds 256 (the rest of a burst is
// dropped), and loses those `loses` draws for each query at the rate it
// was asked (before the queue). The pace asks it as fast as it allows for
// ten seconds; the losses are found when a later query is answered. What
// came of it: the answers, and the cuts of the rate.
struct Outcome {
    uint64_t answered = 0;
    uint64_t asked = 0;
    int cuts = 0;
};
using Loses = bool (*)(double rate, std::minstd_rand& draw);
Outcome askFor10s(Loses loses, size_t kQueue = 256,
                  std::chrono::microseconds kStep = std::chrono::microseconds(200))
{
    // kStep: one answer each.
    Pace pace(milliseconds(5000));
    std::minstd_rand draw(83);
    std::deque<std::pair<uint64_t, Time>> queued;
    std::deque<uint64_t> dropped;
    uint64_t serial = 0;
    Outcome out;
    for (Time now = kStart; now < kStart + std::chrono::seconds(10); now += kStep) {
        if (!queued.empty() && queued.front().second + milliseconds(1) <= now) {
            const auto [answered, asked] = queued.front();
            queued.pop_front();
            pace.answered(answered, now, now - asked);
            ++out.answered;
            if (!dropped.empty() && dropped.front() < answered) {
                for (; !dropped.empty() && dropped.front() < answered; dropped.pop_front())
                    pace.lost(dropped.front());
                const double before = pace.rate();
                pace.afterLosses(serial, now);
                out.cuts += pace.rate() < before ? 1 : 0;
            }
        }
        while (queued.size() + dropped.size() < pace.window() && pace.mayAsk(now)) {
            if (loses(pace.rate(), draw) || queued.size() >= kQueue)
                dropped.push_back(++serial);
            else
                queued.emplace_back(++serial, now);
        }
    }
    out.asked = serial;
    return out;
}

bool share(double p, std::minstd_rand& draw)
{
    return std::uniform_real_distribution<double>(0, 1)(draw) < p;
}

TEST(QueryPace, CutOnlyByLossThatGrowsWithTheRate)
{
    // What the server can answer in the ten seconds: 50,000.
    const struct {
        const char* label;
        Loses loses;
        uint64_t leastAnswered, mostAnswered;
        int leastCuts;
    } cases[] = {
        // Only its queue's drops, which grow with the rate.
        {"none lost", [](double, std::minstd_rand&) { return false; }, 25000, 50000, 1},
        // A share the link loses at any rate besides: the server is still
        // asked at about the pace it answers.
        {"10 % lost at random", [](double, std::minstd_rand& d) { return share(0.1, d); },
         40000, 50000, 0},
        {"30 % lost at random", [](double, std::minstd_rand& d) { return share(0.3, d); },
         40000, 50000, 0},
        {"every other one lost",
         [](double, std::minstd_rand&) {
             static bool odd = false;
             return odd = !odd;
         },
         40000, 50000, 0},
        // A rate limit of 2,000 a second that drops the rest: the pace
        // keeps near the limit.
        {"a limit of 2,000 a second",
         [](double rate, std::minstd_rand& d) { return share(1 - 2000 / rate, d); }, 14000,
         21000, 1},
    };
    for (const auto& c : cases) {
        const Outcome out = askFor10s(c.loses);
        EXPECT_GE(out.answered, c.leastAnswered) << c.label;
        EXPECT_LE(out.answered, c.mostAnswered) << c.label;
        EXPECT_GE(out.cuts, c.leastCuts) << c.label;
    }
}

// A server that reads 200 queries a second from a socket that holds 8:
// the first window overruns it. What that round lost is no share of the
// link's: the pace goes on near the server's rate, where a pace that kept
// it as the link's loss went on asking about nine queries per answer.
TEST(QueryPace, TheFirstWindowsOverrunIsNotTakenForTheLinksLoss)
{
    const Outcome out = askFor10s([](double, std::minstd_rand&) { return false; }, 8,
                                  std::chrono::microseconds(5000));
    EXPECT_GE(out.answered, 1800u);  // of the 2,000 it can answer
    EXPECT_LE(out.asked, out.answered * 3 / 2) << out.answered << " answered";
}

TEST(QueryPace, ARateOfTooFewAnswersIsNotSet)
{
    // Twenty answers are the least a rate is set from: a cut after the
    // first answers leaves the rate at its first.
    Pace pace(milliseconds(5000));
    Time at = answerMany(pace, 19, 1, kStart, milliseconds(1), milliseconds(1));
    loseMany(pace, 30, 42);
    pace.afterLosses(42, at);
    EXPECT_TRUE(pace.cut());
    EXPECT_EQ(pace.rate(), Pace::kFirstRate);
    EXPECT_EQ(pace.window(), (Pace::kFirstWindow + 19) / 2);
    // The span counts from the first answer: 40 answers in 20 ms are two
    // thousand a second, not four hundred.
    Pace quick(milliseconds(5000));
    at = answerMany(quick, 40, 1, kStart, milliseconds(1), std::chrono::microseconds(500));
    quick.lost(50);
    quick.afterLosses(60, at);
    EXPECT_GT(quick.rate(), 0.9 * 1000);
}

TEST(QueryPace, PacedQueriesGoOutAtTheRate)
{
    // Answers at a thousand a second, then a round that loses a tenth of
    // its queries: paced at nine tenths of the answers' rate.
    Pace pace(milliseconds(5000));
    Time at = answerMany(pace, 1000, 1, kStart, milliseconds(1), milliseconds(1));
    loseMany(pace, 1001, 1012);
    pace.afterLosses(1020, at);
    ASSERT_NEAR(pace.rate(), 900, 1);
    // One at once, then one per 1/900 s.
    EXPECT_TRUE(pace.mayAsk(at));
    EXPECT_FALSE(pace.mayAsk(at));
    const Time next = pace.nextTurn(at);
    EXPECT_NEAR(std::chrono::duration<double>(next - at).count(), 1.0 / 900, 1e-6);
    EXPECT_FALSE(pace.mayAsk(next - std::chrono::microseconds(10)));
    EXPECT_TRUE(pace.mayAsk(next));
    // A second of 900, and no more: a pause gives at most a short burst.
    int asked = 0;
    for (Time t = next; t < next + std::chrono::seconds(1); t += std::chrono::microseconds(100))
        asked += pace.mayAsk(t);
    EXPECT_NEAR(asked, 900, 2);
    int burst = 0;
    while (pace.mayAsk(next + std::chrono::seconds(10)))
        ++burst;
    EXPECT_EQ(burst, 9);
    // First at once: a thousand a second, ten at once.
    Pace first(milliseconds(5000));
    EXPECT_EQ(first.rate(), Pace::kFirstRate);
    int atOnce = 0;
    while (first.mayAsk(kStart))
        ++atOnce;
    EXPECT_EQ(atOnce, 10);
    EXPECT_EQ(first.nextTurn(kStart), kStart + milliseconds(1));
}

TEST(QueryPace, ReorderWindowWidensWhenAnswersComeOutOfOrder)
{
    Pace pace(milliseconds(5000));
    EXPECT_EQ(pace.reorderWindow(), milliseconds(1));
    // At least a quarter of the smoothed answer time.
    pace.answered(1, kStart, milliseconds(40));
    EXPECT_EQ(pace.reorderWindow(), milliseconds(10));
    pace.reordered();
    EXPECT_EQ(pace.reorderWindow(), milliseconds(20));
    // Never past the retry time-out (240 ms here).
    for (int i = 0; i < 10; ++i)
        pace.reordered();
    EXPECT_EQ(pace.reorderWindow(), pace.retryAfter());
}

TEST(Flights, LostByTimeAtTheirDueTimeAndByLaterAnswers)
{
    using host_names::Flights;
    using std::chrono::microseconds;
    const milliseconds retry(200), reorder(1);
    Flights f;
    // Three queries asked 10 ms apart, and a fourth of the first address
    // again: the first address's earlier query no longer counts.
    f.asked(1, 1, kStart);
    f.asked(2, 2, kStart + milliseconds(10));
    f.asked(3, 3, kStart + milliseconds(20));
    EXPECT_TRUE(f.counts(1, 1));
    EXPECT_EQ(f.size(), 3u);
    EXPECT_EQ(f.nextLoss(retry), kStart + retry);
    std::vector<bool> byOrder;
    // Not lost a moment before the retry time-out; lost at it, and no later.
    EXPECT_TRUE(f.lose(kStart + retry - microseconds(1), retry, reorder, &byOrder).empty());
    auto lost = f.lose(kStart + retry, retry, reorder, &byOrder);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].address, 1u);
    EXPECT_EQ(byOrder, std::vector<bool>{false});
    EXPECT_FALSE(f.under(1));
    // A query asked more than the reorder window after another answered:
    // the earlier counts as lost at once; one asked within it does not.
    f.asked(4, 4, kStart + milliseconds(21));
    f.answeredAsked(kStart + milliseconds(21));
    lost = f.lose(kStart + milliseconds(22), retry, reorder, &byOrder);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].address, 2u);
    EXPECT_EQ(byOrder, std::vector<bool>{true});
    EXPECT_TRUE(f.under(3));  // asked exactly the reorder window before
    // The oldest first; an address asked again counts with its new query.
    f.asked(1, 5, kStart + milliseconds(30));
    EXPECT_FALSE(f.counts(1, 1));
    EXPECT_TRUE(f.counts(1, 5));
    lost = f.lose(kStart + milliseconds(30) + retry, retry, reorder, &byOrder);
    std::vector<uint32_t> addresses;
    for (const auto& q : lost)
        addresses.push_back(q.address);
    EXPECT_EQ(addresses, (std::vector<uint32_t>{3, 4, 1}));
    EXPECT_EQ(f.size(), 0u);
    EXPECT_EQ(f.nextLoss(retry), Time::max());
    // Those asked before a query: taken, oldest first.
    f.asked(7, 6, kStart);
    f.asked(8, 7, kStart);
    f.asked(9, 8, kStart);
    f.end(8);
    lost = f.takeBefore(8);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].address, 7u);
    EXPECT_TRUE(f.under(9));
}
// A lost query's address is asked again before the addresses not asked
// yet: after its first query at once, then when its wait is over (the retry
// time-out, twice as long each time after), not before and not later.
TEST(AskLine, LostAddressesGoFirstWhenTheirWaitIsOver)
{
    using Line = host_names::AskLine;
    const auto retry = milliseconds(100);
    const struct {
        int times;  // queries of the address so far
        milliseconds wait;
    } cases[] = {{1, milliseconds(0)}, {2, milliseconds(100)}, {3, milliseconds(200)},
                 {4, milliseconds(400)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.times);
        Line line;
        line.add(1);
        line.add(2);
        line.again(7, c.times, kStart, retry);
        if (c.wait.count() == 0) {
            EXPECT_EQ(line.front(), 7u);
            EXPECT_EQ(line.nextDue(), Line::TimePoint::max());
            continue;
        }
        EXPECT_EQ(line.nextDue(), kStart + c.wait);
        line.due(kStart + c.wait - std::chrono::nanoseconds(1));
        EXPECT_EQ(line.front(), 1u);  // not before its time
        line.due(kStart + c.wait);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.front(), 7u);  // at its time, first
        EXPECT_EQ(line.nextDue(), Line::TimePoint::max());
        line.pop();
        EXPECT_EQ(line.front(), 1u);
    }
}

// Each name server in turn for each attempt, each waited for its share of
// the time-out as glibc computes it (the first the time-out, the index-th
// (timeout << index) / count seconds, at least one), up to three servers.
TEST(ServerPlan, TimeOutsAndWaitAsGlibcAsks)
{
    using std::chrono::seconds;
    const struct {
        int timeout, attempts;
        size_t servers;
        std::vector<int> timeouts;  // seconds, by server
        int wait;                   // seconds
    } cases[] = {
        {5, 2, 1, {5}, 10},           {2, 3, 1, {2}, 6},
        {5, 2, 2, {5, 5}, 20},        {5, 2, 3, {5, 3, 6}, 28},
        {1, 3, 3, {1, 1, 1}, 9},      {5, 1, 5, {5, 3, 6}, 14},
        {30, 5, 2, {30, 30}, 300},
    };
    for (const auto& c : cases) {
        host_names::ServerPlan plan(seconds(c.timeout), c.attempts, c.servers);
        std::vector<int> timeouts;
        for (size_t i = 0; i < plan.servers(); ++i)
            timeouts.push_back(int(std::chrono::duration_cast<seconds>(plan.timeout(i)).count()));
        EXPECT_EQ(timeouts, c.timeouts) << c.timeout << " " << c.attempts << " " << c.servers;
        EXPECT_EQ(plan.wait(), seconds(c.wait)) << c.timeout << " " << c.attempts;
        EXPECT_EQ(plan.visits(), size_t(c.attempts) * plan.servers());
    }
    // Stretched to a test's wait, each time-out alike.
    host_names::ServerPlan plan(seconds(5), 2, 2);
    plan.scaleTo(milliseconds(400));
    EXPECT_EQ(plan.timeout(1), milliseconds(100));
    EXPECT_EQ(plan.wait(), milliseconds(400));
}

// A name's visits pass the silent servers while another answers; when all
// are silent, each is asked in its turn. Under rotation a name begins at
// its own first server.
TEST(ServerPlan, VisitsPassSilentServers)
{
    host_names::ServerPlan plan(std::chrono::seconds(5), 2, 2);
    const struct {
        const char* label;
        size_t first;
        std::vector<bool> silent;
        std::vector<size_t> servers;  // of the visits, in turn
    } cases[] = {
        {"none silent", 0, {false, false}, {0, 1, 0, 1}},
        {"the first silent", 0, {true, false}, {1, 1}},
        {"the second silent", 0, {false, true}, {0, 0}},
        {"both silent", 0, {true, true}, {0, 1, 0, 1}},
        {"rotated", 1, {false, false}, {1, 0, 1, 0}},
        {"rotated, the first silent", 1, {true, false}, {1, 1}},
    };
    for (const auto& c : cases) {
        std::vector<size_t> servers;
        for (size_t v = plan.start(c.first, c.silent); v < plan.visits();
             v = plan.next(c.first, v, c.silent))
            servers.push_back(plan.server(c.first, v));
        EXPECT_EQ(servers, c.servers) << c.label;
    }
}

}  // namespace
