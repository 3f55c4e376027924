// The pace of the asynchronous resolver's name-server queries: a window
// that grows with the answers and halves once per round of losses; a rate
// that paces the queries, twice the answers' until a loss, then set from
// the answers at each (from the last second's where a rate limit drops
// most) and grown with them; a retry time-out that follows the answer
// times within its bounds; and the queries under way, lost at their due
// time or by a later one's answer.
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "model/host_names_flights.h"
#include "model/host_names_line.h"
#include "model/host_names_pace.h"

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

TEST(QueryPace, WindowGrowsWithAnswersAndHalvesOncePerRound)
{
    Pace pace(milliseconds(5000));
    EXPECT_EQ(pace.window(), Pace::kFirstWindow);
    Time at = answerMany(pace, 20, 1, kStart, milliseconds(5));
    EXPECT_EQ(pace.window(), Pace::kFirstWindow + 20);  // one per answer
    // Queries 1..200 asked; 150 and 160 lost at once: one cut. One asked
    // after the cut, lost: another.
    pace.lost(150);
    pace.lost(160);
    pace.afterLosses(200, at);
    const size_t cut = (Pace::kFirstWindow + 20) / 2;
    EXPECT_EQ(pace.window(), cut);
    pace.lost(170);  // asked before the cut: the same round
    pace.afterLosses(200, at);
    EXPECT_EQ(pace.window(), cut);
    // After a cut, one more per window of answers.
    at = answerMany(pace, int(cut) - 1, 201, at, milliseconds(5));
    EXPECT_EQ(pace.window(), cut);
    at = answerMany(pace, 1, 300, at, milliseconds(5));
    EXPECT_EQ(pace.window(), cut + 1);
    pace.lost(400);
    pace.afterLosses(500, at);
    EXPECT_EQ(pace.window(), (cut + 1) / 2);
    // Never below the least, never above the most.
    for (uint64_t round = 1; round <= 20; ++round) {
        pace.lost(1000 * round);
        pace.afterLosses(1000 * round, at);
    }
    EXPECT_EQ(pace.window(), Pace::kLeastWindow);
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
        int lossRounds;            // after the answers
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
        // A loss round doubles it, up to the longest, until the next answer.
        {"a loss after 100 ms", {100}, 1, milliseconds(600)},
        {"three losses after 100 ms", {100}, 3, milliseconds(2400)},
        {"four losses after 100 ms", {100}, 4, milliseconds(3000)},
    };
    for (const auto& c : cases) {
        Pace pace(milliseconds(3000));
        Time at = kStart;
        uint64_t serial = 0;
        for (int ms : c.answers)
            pace.answered(++serial, at += milliseconds(1), milliseconds(ms));
        for (int round = 1; round <= c.lossRounds; ++round) {
            pace.lost(serial + 1);
            serial += 10;
            pace.afterLosses(serial, at);
        }
        EXPECT_EQ(std::chrono::duration_cast<milliseconds>(pace.retryAfter()).count(),
                  c.retry.count())
            << c.label;
    }
    // An answer after a loss sets it from the answer times again.
    Pace pace(milliseconds(3000));
    pace.answered(1, kStart, milliseconds(100));
    pace.lost(2);
    pace.afterLosses(2, kStart);
    pace.answered(3, kStart, milliseconds(100));
    EXPECT_LT(pace.retryAfter(), milliseconds(600));
}

TEST(QueryPace, RateFollowsTheAnswers)
{
    // At first a thousand a second, ten at once.
    Pace pace(milliseconds(5000));
    EXPECT_EQ(pace.rate(), Pace::kFirstRate);
    int atOnce = 0;
    while (pace.mayAsk(kStart))
        ++atOnce;
    EXPECT_EQ(atOnce, 10);
    EXPECT_EQ(pace.nextTurn(kStart), kStart + milliseconds(1));
    // Until the first loss, twice the answers' rate of the last 100 ms.
    Time at = answerMany(pace, 500, 1, kStart, milliseconds(1), std::chrono::microseconds(500));
    EXPECT_NEAR(pace.rate(), 2 * 2000, 50);
    at = answerMany(pace, 500, 501, at, milliseconds(1), milliseconds(1));
    EXPECT_NEAR(pace.rate(), 2 * 1000, 50);
    // A round that loses a few: paced at nine tenths of the answers of the
    // last 100 ms (a thousand a second).
    pace.lost(1010);
    pace.afterLosses(1020, at);
    EXPECT_NEAR(pace.rate(), 900, 1);
    // Each answer adds a tenth of a query a second.
    at = answerMany(pace, 100, 1021, at, milliseconds(1), milliseconds(1));
    EXPECT_NEAR(pace.rate(), 910, 1e-6);
    // A round that loses more than a quarter of its queries (100 answered,
    // 40 lost) is a rate limit's: the answers of the last second (1,100 in
    // it) set the rate, and a limit that goes on dropping halves it.
    for (uint64_t serial = 1121; serial <= 1160; ++serial)
        pace.lost(serial);
    pace.afterLosses(1160, at);
    EXPECT_NEAR(pace.rate(), 0.9 * 1100, 1);
    pace.lost(1161);
    pace.afterLosses(1170, at);
    EXPECT_NEAR(pace.rate(), 0.9 * 1100 / 2, 1);
    // Once answers come again, the rate doubles per 100 ms of them up to
    // what the limit allowed, and grows slowly beyond.
    at = answerMany(pace, 49, 1171, at, milliseconds(1), milliseconds(2));
    EXPECT_NEAR(pace.rate(), 0.9 * 1100 / 2 + 490, 1e-6);
    // (the first of ten more reaches it: 985 + 5)
    at = answerMany(pace, 10, 1220, at, milliseconds(1), milliseconds(2));
    EXPECT_NEAR(pace.rate(), 0.9 * 1100 + 0.1 * 9, 1e-6);
}

TEST(QueryPace, ARateOfTooFewAnswersIsNotSet)
{
    // Twenty answers are the least a rate is set from: a loss found by the
    // first answers leaves the rate at its first.
    Pace pace(milliseconds(5000));
    Time at = answerMany(pace, 19, 1, kStart, milliseconds(1), milliseconds(1));
    pace.lost(30);
    pace.afterLosses(40, at);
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
    Pace pace(milliseconds(5000));
    Time at = answerMany(pace, 1000, 1, kStart, milliseconds(1), milliseconds(1));
    pace.lost(1010);
    pace.afterLosses(1020, at);  // 900 a second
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

}  // namespace
