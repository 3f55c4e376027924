// The pace of the reverse queries to the name servers: how many may be
// unanswered at once, and after how long an unanswered query counts as
// lost and is asked again. A name server drops the queries that find its
// socket full, so a long list is asked a window at a time, the window
// growing while answers come and shrinking when queries are lost. Until
// the first loss, a window that stays full grows with time too: a name
// server that answers late is asked as much as one that answers at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace host_names {

class QueryPace {
public:
    using Duration = std::chrono::steady_clock::duration;

    // Queries unanswered at once at first (well within the 256 a name
    // server's socket holds at the system's default size), and the bounds.
    static constexpr size_t kFirstWindow = 100;
    static constexpr size_t kLeastWindow = 8;
    static constexpr size_t kMostWindow = 16384;
    // When an unanswered query counts as lost: before any answer, and the
    // bounds of what the answer times give, so that a lost query is asked
    // again well within the wait for its name.
    static constexpr std::chrono::milliseconds kFirstRetry{1000};
    static constexpr std::chrono::milliseconds kShortestRetry{200};
    static constexpr std::chrono::milliseconds kLongestRetry{1000};
    // How long a full window doubles it, until the first loss.
    static constexpr std::chrono::milliseconds kSilence{100};

    size_t window() const { return window_; }
    Duration retryAfter() const { return retry_; }
    // An answer to a query asked `took` ago (a late one too): the window
    // grows by one; the answer time counts towards the retry time-out.
    void answered(Duration took);
    // The query asked as the serial-th is lost, latest being the serial of
    // the last query asked: the window halves and the retry time-out
    // doubles, once for the losses of the queries asked before the last
    // cut.
    void lost(uint64_t serial, uint64_t latest);
    // The window stayed full for kSilence: it doubles while no query was
    // lost yet.
    void silent();
    // Whether a loss has been seen (the window grows with answers alone).
    bool cut() const { return cut_; }

private:
    size_t window_ = kFirstWindow;
    Duration retry_ = kFirstRetry;
    // The smoothed answer time and its mean deviation; none yet while
    // srtt_ is zero.
    Duration srtt_{0};
    Duration rttvar_{0};
    uint64_t cutAt_ = 0;  // serial of the last query asked when the window was cut
    bool cut_ = false;
};

}  // namespace host_names
