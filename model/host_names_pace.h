// The pace of the reverse queries to one name server: how many may be
// unanswered at once (the window), how fast they may go out (the rate),
// and when an unanswered one counts as lost. The pace follows what the
// server answers, in rounds of queries: it is cut only by loss that grows
// with the rate (a round that loses a larger share than was lost at the
// rates below it: a queue that overflows, a rate limit past its budget),
// never by a share the link loses at any rate. The window grows by one
// per answer until the first cut (and while growing freely) and by one
// per window of answers after a cut, never with time alone; a cut halves
// it. The rounds that make a cut until the rate is first set from the
// answers overran the server at the opening pace and are not kept as
// what the link loses at their rate, so that the pace after them follows
// the answers that came, not the bursts that overran. The rate is 1,000
// a second
// at first and at most twice the answers' recent rate (taken up by the
// share the link loses at any rate) while uncut or growing freely; a cut
// sets it to nine tenths of the rate the answers came (that of the last
// second where a round lost more than a quarter: a rate limit; one that
// goes on dropping halves it). From there the rate doubles per 100 ms of
// answers up to the rate of the cut, grows by a tenth of a query a second
// per answer beyond, and grows freely again once a round at that rate
// loses no more than the rates below it.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace host_names {

class QueryPace {
public:
    using Clock = std::chrono::steady_clock;
    using Duration = Clock::duration;
    using TimePoint = Clock::time_point;

    // Queries unanswered at once at first (well within the 256 a name
    // server's socket holds at the system's default size; addresses it
    // never answers must not hold the whole window), and the bounds.
    static constexpr size_t kFirstWindow = 100;
    static constexpr size_t kLeastWindow = 8;
    static constexpr size_t kMostWindow = 16384;
    // The shortest retry time-out, and the least it leaves beyond the
    // smoothed answer time (the longest is the wait for a name).
    static constexpr std::chrono::milliseconds kShortestRetry{200};
    // Queries a second: the least pace, and what each answer adds to it.
    static constexpr double kLeastRate = 10;
    // Before the first loss: at first (a window in 100 ms), and at most
    // twice the answers' rate of the last 100 ms (or two answer times).
    static constexpr double kFirstRate = 1000;
    static constexpr double kRateGrowth = 0.1;
    // The share of the queries asked in a round that were lost, above
    // which the round counts as a rate limit's.
    static constexpr double kLimitedLoss = 0.25;
    // The answers and losses a round with a loss is judged on (or fewer
    // when none of it was answered), and the most a round holds.
    static constexpr size_t kRoundSamples = 32;
    static constexpr size_t kLongestRound = 128;

    // longestRetry: how long a query may go unanswered at most, and until
    // the first answer (the wait for a name).
    explicit QueryPace(Duration longestRetry);

    size_t window() const { return window_; }
    // Queries a second.
    double rate() const { return rate_; }
    Duration retryAfter() const { return retry_; }
    // How much later than a query an answered one must have been asked for
    // it to count as lost.
    Duration reorderWindow() const { return reorder_; }
    // Whether a query may go out now (it takes its turn), and when the next
    // one may.
    bool mayAsk(TimePoint now);
    TimePoint nextTurn(TimePoint now) const;
    // A query could not be asked (refused, unreachable): its turn comes back.
    void refund();
    // The answer to the serial-th query asked, `took` after it was asked
    // (a late one too).
    void answered(uint64_t serial, TimePoint now, Duration took);
    // The serial-th query is lost. After the losses found at once,
    // afterLosses (latest being the serial of the last query asked) ends
    // the round when it holds enough: where its loss grew with the rate,
    // the window halves, the retry time-out doubles and the rate is set
    // from the answers (losses of queries asked before a cut count for no
    // round).
    void lost(uint64_t serial);
    void afterLosses(uint64_t latest, TimePoint now);
    // An answer came to a query counted lost by a later one's answer: the
    // servers answer out of order, and the reorder window doubles.
    void reordered();
    // Whether the pace has been cut.
    bool cut() const { return cut_; }

private:
    // Answers of the last second, in buckets of 10 ms (and the one of now).
    static constexpr int kBuckets = 101;
    static constexpr std::chrono::milliseconds kBucket{10};
    void count(TimePoint now);
    // Answers a second over the span before now (at most a second).
    double answerRate(TimePoint now, Duration span) const;
    int64_t bucketOf(TimePoint t) const;
    Duration recentSpan() const;
    // Ends the round: judges its loss, cuts where it grew with the rate,
    // and keeps its share in the history.
    void endRound(uint64_t latest, TimePoint now);
    void cutDown(double share, uint64_t latest, TimePoint now);
    bool lossGrew(double rate, double share, double outcomes) const;
    // The share lost at the rate and below it (0: too little seen).
    double lostAtOrBelow(double rate) const;

    // The answers and losses of past rounds by the rate they were asked
    // at: rates from kLeastRate, each step twice the one before.
    static constexpr int kRateSteps = 16;
    struct Seen {
        double outcomes = 0;
        double lost = 0;
    };
    static int stepOf(double rate);
    void remember(double rate, double outcomes, double lost);
    std::array<Seen, kRateSteps> history_{};
    double linkLoss_ = 0;  // the share lost at the rate and below

    size_t window_ = kFirstWindow;
    double grown_ = 0;  // answers towards the next step of the window
    double rate_ = kFirstRate;
    double ceiling_ = 0;  // the rate a limit allowed, at its last cut
    bool limitedBefore_ = false;  // the last cut was a limit's
    // Queries that may go at once, earned at the rate up to a burst (the
    // first burst at once).
    double credit_ = 0;
    TimePoint creditAt_{};
    Duration longest_;
    Duration retry_;
    Duration reorder_{std::chrono::milliseconds(1)};
    // The smoothed answer time and its mean deviation, and when the first
    // answer came; none yet while srtt_ is zero.
    Duration srtt_{0};
    Duration rttvar_{0};
    TimePoint firstAnswer_{};
    std::array<uint32_t, kBuckets> answers_{};
    int64_t newest_ = -1;  // the bucket answers_ ends with
    uint64_t cutAt_ = 0;   // serial of the last query asked when the window was cut
    bool cut_ = false;
    bool paced_ = false;  // a cut has set the rate from the answers
    bool lossDue_ = false;  // a loss of this round awaits afterLosses
    // The round: the answers and losses counted since it began (of queries
    // asked after the last cut), and the rates its queries went out at.
    size_t roundAnswered_ = 0;
    size_t roundLost_ = 0;
    double roundRates_ = 0;
    size_t roundAsked_ = 0;
};

}  // namespace host_names
