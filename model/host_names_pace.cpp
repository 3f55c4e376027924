// The window, rate and retry time-out of the name-server queries (see
// host_names_pace.h): the answers of the last second are counted in
// buckets of 10 ms, the rate of a cut taken over the last 100 ms (or two
// answer times, but not before the first answer) or, for a rate limit,
// the last second; queries go out at the rate as turns earned over time,
// a few at once at most; the retry time-out follows the answer times as a
// TCP sender's does (smoothed time plus four mean deviations, or the
// shortest retry if more, so that a server answering late but steadily
// leaves room for its answers' jitter), within its bounds.
#include "model/host_names_pace.h"

#include <algorithm>
#include <cmath>

namespace host_names {

namespace {

using std::chrono::duration;
using std::chrono::milliseconds;

constexpr milliseconds kRecent{100};
constexpr milliseconds kLongSpan{1000};
constexpr milliseconds kLeastReorder{1};
// Answers the rate of a cut needs to be set from at all.
constexpr double kLeastSamples = 20;
constexpr double kRounding = 1e-9;
// How the rate set at a cut stands to the answers' rate.
constexpr double kCutRate = 0.9;
// The outcomes a rate's history holds before it halves (the recent
// rounds weigh most), and how far a round's loss must pass that of the
// rates below to count as grown: deviations of chance, and a share.
constexpr double kHistoryWeight = 4096;
constexpr double kLossDeviations = 2.5;
constexpr double kLossMargin = 0.03;
// The most of the queries taken as lost by the link at any rate.
constexpr double kMostLinkLoss = 0.75;

double seconds(QueryPace::Duration d)
{
    return duration<double>(d).count();
}

}  // namespace

QueryPace::QueryPace(Duration longestRetry)
    : longest_(std::max<Duration>(longestRetry, kShortestRetry)), retry_(longest_)
{
}

int64_t QueryPace::bucketOf(TimePoint t) const
{
    return std::chrono::duration_cast<milliseconds>(t.time_since_epoch()).count() / kBucket.count();
}

void QueryPace::count(TimePoint now)
{
    const int64_t b = bucketOf(now);
    if (newest_ < 0 || b - newest_ >= kBuckets) {
        answers_.fill(0);
    } else {
        for (int64_t i = newest_ + 1; i <= b; ++i)
            answers_[size_t(i % kBuckets)] = 0;
    }
    newest_ = std::max(newest_, b);
    ++answers_[size_t(b % kBuckets)];
}

double QueryPace::answerRate(TimePoint now, Duration span) const
{
    // The buckets from the one where the span begins to the one of now,
    // over the time from the first one's beginning.
    const int64_t b = bucketOf(now);
    const int64_t first = std::max(bucketOf(now - span), b - kBuckets + 1);
    uint64_t sum = 0;
    for (int64_t i = first; i <= b; ++i)
        if (newest_ >= 0 && i <= newest_ && i > newest_ - kBuckets)
            sum += answers_[size_t(i % kBuckets)];
    const Duration covered = now - TimePoint(first * kBucket);
    return double(sum) / seconds(std::max<Duration>(covered, milliseconds(1)));
}

QueryPace::Duration QueryPace::recentSpan() const
{
    return std::clamp<Duration>(2 * srtt_, kRecent, kLongSpan);
}

bool QueryPace::mayAsk(TimePoint now)
{
    const double burst = std::max(4.0, rate_ * seconds(kBucket));
    credit_ = std::min(credit_ + rate_ * seconds(now - creditAt_), burst);
    creditAt_ = now;
    // A turn that falls due now counts, however the sums round.
    if (credit_ < 1 - kRounding)
        return false;
    credit_ = std::max(credit_ - 1, 0.0);
    roundRates_ += rate_;
    ++roundAsked_;
    return true;
}

void QueryPace::refund()
{
    credit_ = std::min(credit_ + 1, double(kFirstWindow));
}

QueryPace::TimePoint QueryPace::nextTurn(TimePoint now) const
{
    const double owed = 1 - (credit_ + rate_ * seconds(now - creditAt_));
    if (owed <= 0)
        return now;
    return now + std::chrono::ceil<Duration>(duration<double>(owed / rate_));
}

void QueryPace::answered(uint64_t serial, TimePoint now, Duration took)
{
    count(now);
    if (took < Duration::zero())
        took = Duration::zero();
    if (srtt_ == Duration::zero()) {
        srtt_ = std::max(took, Duration(1));
        rttvar_ = took / 2;
        firstAnswer_ = now;
    } else {
        const Duration deviation = took > srtt_ ? took - srtt_ : srtt_ - took;
        rttvar_ = (3 * rttvar_ + deviation) / 4;
        srtt_ = std::max((7 * srtt_ + took) / 8, Duration(1));
    }
    retry_ = std::min<Duration>(srtt_ + std::max<Duration>(4 * rttvar_, kShortestRetry), longest_);
    reorder_ = std::max<Duration>(reorder_, srtt_ / 4);
    if (!cut_ || ceiling_ <= 0) {
        window_ = std::min(window_ + 1, kMostWindow);
    } else if ((grown_ += 1) >= double(window_)) {
        grown_ = 0;
        window_ = std::min(window_ + 1, kMostWindow);
    }
    // Uncut, twice the answers' recent rate; growing freely after a cut,
    // at least that; up to the rate of a cut it doubles per 100 ms of
    // answers at that rate, and beyond it grows slowly.
    // The answers show what was asked of the server but for what the link
    // loses at any rate.
    const double recent = 2 * answerRate(now, recentSpan()) / (1 - linkLoss_);
    if (!cut_)
        rate_ = std::max(kFirstRate, recent);
    else if (ceiling_ <= 0)
        rate_ = std::max(rate_ + kRateGrowth, recent);
    else
        rate_ += rate_ < ceiling_ ? std::min(ceiling_ - rate_, 1 / seconds(kRecent)) : kRateGrowth;
    if (!cut_ || serial > cutAt_)
        ++roundAnswered_;
    if (roundAnswered_ + roundLost_ >= kLongestRound)
        endRound(serial, now);
}

void QueryPace::lost(uint64_t serial)
{
    if (cut_ && serial <= cutAt_)
        return;
    ++roundLost_;
    lossDue_ = true;
}

void QueryPace::afterLosses(uint64_t latest, TimePoint now)
{
    // A round that none of its queries' answers came to is judged at once.
    if (lossDue_ && (roundAnswered_ + roundLost_ >= kRoundSamples || roundAnswered_ == 0))
        endRound(latest, now);
}

int QueryPace::stepOf(double rate)
{
    int step = 0;
    for (double r = kLeastRate * 2; r <= rate && step < kRateSteps - 1; r *= 2)
        ++step;
    return step;
}

void QueryPace::remember(double rate, double outcomes, double lost)
{
    Seen& s = history_[size_t(stepOf(rate))];
    s.outcomes += outcomes;
    s.lost += lost;
    // The recent rounds weigh most.
    if (s.outcomes > kHistoryWeight) {
        s.outcomes /= 2;
        s.lost /= 2;
    }
}

double QueryPace::lostAtOrBelow(double rate) const
{
    Seen sum;
    for (int step = 0; step <= stepOf(rate); ++step) {
        sum.outcomes += history_[size_t(step)].outcomes;
        sum.lost += history_[size_t(step)].lost;
    }
    if (sum.outcomes < double(kRoundSamples))
        return 0;
    return std::min(sum.lost / sum.outcomes, kMostLinkLoss);
}

bool QueryPace::lossGrew(double rate, double share, double outcomes) const
{
    // The share lost at this rate and the rates below it, and above it.
    Seen below, above;
    for (int step = 0; step < kRateSteps; ++step) {
        Seen& sum = step <= stepOf(rate) ? below : above;
        sum.outcomes += history_[size_t(step)].outcomes;
        sum.lost += history_[size_t(step)].lost;
    }
    // What chance makes of a share in a round of this size (two and a
    // half deviations), and a few per cent besides.
    const auto shareOf = [](const Seen& seen) { return seen.lost / seen.outcomes; };
    const auto band = [&](double base) {
        return kLossDeviations * std::sqrt(base * (1 - base) / outcomes) + kLossMargin;
    };
    if (below.outcomes >= double(kRoundSamples))
        return share > shareOf(below) + band(shareOf(below));
    // Below every rate seen: a loss as large as at the rates above is the
    // link's; one larger is the server's (cut, as for one that is going
    // down); one that fell with the rate but is still a limit's grew.
    if (above.outcomes >= double(kRoundSamples)) {
        const double base = shareOf(above);
        return share > base + band(base) ||
               (share > kLimitedLoss && share < base - band(base));
    }
    // Nothing seen yet: any loss counts as grown (a queue that a first
    // burst overflows).
    return true;
}

void QueryPace::endRound(uint64_t latest, TimePoint now)
{
    const double outcomes = double(roundAnswered_ + roundLost_);
    const double share = outcomes > 0 ? double(roundLost_) / outcomes : 0;
    const double rate = roundAsked_ ? roundRates_ / double(roundAsked_) : rate_;
    // A round that makes a cut before the rate was ever set from the
    // answers overran the server at the opening pace: its loss tells
    // nothing of what the link loses at that rate.
    bool overran = false;
    if (roundLost_ > 0 && lossGrew(rate, share, outcomes)) {
        overran = !paced_;
        cutDown(share, latest, now);
    } else if (roundLost_ > 0 && ceiling_ > 0 && rate_ >= kCutRate * ceiling_) {
        // At the rate of the last cut the loss is no more than below it:
        // it was not the rate's.
        ceiling_ = 0;
    }
    if (outcomes > 0 && !overran)
        remember(rate, outcomes, double(roundLost_));
    linkLoss_ = lostAtOrBelow(rate);
    lossDue_ = false;
    roundAnswered_ = 0;
    roundLost_ = 0;
    roundRates_ = 0;
    roundAsked_ = 0;
}

void QueryPace::cutDown(double share, uint64_t latest, TimePoint now)
{
    const bool limited = cut_ && share > kLimitedLoss;
    const double before = rate_;
    cut_ = true;
    cutAt_ = latest;
    window_ = std::max(window_ / 2, kLeastWindow);
    grown_ = 0;
    retry_ = std::min<Duration>(2 * retry_, longest_);
    // The span (the last second for a rate limit) does not reach before
    // the first answer.
    Duration span = limited ? Duration(kLongSpan) : recentSpan();
    span = std::min(span, now - firstAnswer_ + Duration(kBucket));
    const double answers = answerRate(now, span);
    if (answers * seconds(span) >= kLeastSamples) {
        const double set = kCutRate * answers;
        // A rate limit that still drops: its budget is spent for now.
        rate_ = limited && limitedBefore_ ? std::min(rate_ / 2, set) : set;
        rate_ = std::max(rate_, kLeastRate);
        paced_ = true;
        credit_ = 1;
        creditAt_ = now;
    }
    // Back quickly to what the limit allowed, or to the rate cut.
    ceiling_ = limited ? std::max(rate_, kCutRate * answers) : std::max(rate_, kCutRate * before);
    limitedBefore_ = limited;
}

void QueryPace::reordered()
{
    reorder_ = std::min<Duration>(std::max<Duration>(2 * reorder_, kLeastReorder), retry_);
}

}  // namespace host_names
