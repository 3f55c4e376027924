// The line of addresses waiting to be asked of the name servers: new ones
// at its end, a lost query's address at its front (the first time at once,
// from the second time on after twice the wait of the time before).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

namespace host_names {

class AskLine {
public:
    using Clock = std::chrono::steady_clock;
    using Duration = Clock::duration;
    using TimePoint = Clock::time_point;

    // An address not asked yet goes last.
    void add(uint32_t address) { waiting_.push_back(address); }
    // The address of a query lost at now, asked `times` times so far, is
    // asked again first: at once after its first query, otherwise when its
    // wait is over (retry, then twice as long each time).
    void again(uint32_t address, int times, TimePoint now, Duration retry);
    // The addresses whose wait is over go to the front, before every
    // address not asked yet.
    void due(TimePoint now);
    // When the next waiting address is due (max: none waits).
    TimePoint nextDue() const { return later_.empty() ? TimePoint::max() : later_.top().first; }

    // The addresses whose turn has come, front first.
    bool empty() const { return waiting_.empty(); }
    uint32_t front() const { return waiting_.front(); }
    void pop() { waiting_.pop_front(); }
    const std::deque<uint32_t>& waiting() const { return waiting_; }

private:
    using Due = std::pair<TimePoint, uint32_t>;
    std::deque<uint32_t> waiting_;
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> later_;
};

}  // namespace host_names
