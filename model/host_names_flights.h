// The reverse queries under way to the name servers, in the order they
// were asked: the one of each address that counts in the window, and which
// of them count as lost at a given time (unanswered for the retry time-out,
// or asked more than the reorder window before a query that was answered).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace host_names {

class Flights {
public:
    using Clock = std::chrono::steady_clock;
    using Duration = Clock::duration;
    using TimePoint = Clock::time_point;

    struct Flight {
        uint32_t address;
        uint64_t serial;  // the how-manyth query asked
        TimePoint asked;
    };

    // A query of the address was asked: it counts from now on, an earlier
    // one of the address no longer does.
    void asked(uint32_t address, uint64_t serial, TimePoint at);
    // Whether the serial-th query is the one of the address that counts,
    // and whether any of the address counts.
    bool counts(uint32_t address, uint64_t serial) const;
    bool under(uint32_t address) const { return counting_.count(address) != 0; }
    // The address's query no longer counts (answered, or its lookup ended).
    void end(uint32_t address) { counting_.erase(address); }
    size_t size() const { return counting_.size(); }
    // An answer came to a query asked at `asked`: the later of these times
    // is the one the reorder window counts from.
    void answeredAsked(TimePoint asked);
    // The queries lost at now, oldest first, which no longer count: those
    // asked retry or longer before now, and those asked more than reorder
    // before the latest-asked query that was answered. byOrder tells which
    // of them the answer found (not the time).
    std::vector<Flight> lose(TimePoint now, Duration retry, Duration reorder,
                             std::vector<bool>* byOrder);
    // The queries that count and were asked before the serial-th, oldest
    // first, which no longer count.
    std::vector<Flight> takeBefore(uint64_t serial);
    // When the oldest query that counts is lost by time (max: none counts).
    TimePoint nextLoss(Duration retry);

private:
    // Passes over the queries at the front that no longer count.
    void prune();
    std::unordered_map<uint32_t, Flight> counting_;
    std::deque<Flight> order_;
    TimePoint answered_ = TimePoint::min();
};

}  // namespace host_names
