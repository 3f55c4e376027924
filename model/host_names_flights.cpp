// The name-server queries under way in the order asked, and their losses
// (see host_names_flights.h).
#include "model/host_names_flights.h"

#include <algorithm>

namespace host_names {

void Flights::asked(uint32_t address, uint64_t serial, TimePoint at)
{
    const Flight f{address, serial, at};
    // Overwriting the entry makes an earlier query of the address stop counting, since counts()
    // compares serials; its copy stays in order_ until prune() reaches it at the front.
    counting_[address] = f;
    order_.push_back(f);
}

bool Flights::counts(uint32_t address, uint64_t serial) const
{
    auto at = counting_.find(address);
    return at != counting_.end() && at->second.serial == serial;
}

void Flights::answeredAsked(TimePoint asked)
{
    answered_ = std::max(answered_, asked);
}

void Flights::prune()
{
    // Drops front entries that were replaced by a later asked() or removed by end(), so the front
    // is always the oldest query that still counts.
    while (!order_.empty() && !counts(order_.front().address, order_.front().serial))
        order_.pop_front();
}

std::vector<Flights::Flight> Flights::lose(TimePoint now, Duration retry, Duration reorder,
                                           std::vector<bool>* byOrder)
{
    std::vector<Flight> lost;
    byOrder->clear();
    // While no answer has come, answered_ is min: only the retry time-out loses queries.
    const bool answered = answered_ != TimePoint::min();
    for (prune(); !order_.empty(); prune()) {
        const Flight f = order_.front();
        const bool late = now - f.asked >= retry;
        const bool passed = answered && f.asked < answered_ - reorder;
        // The scan stops at the first query that is neither late nor passed. With retry 200 ms, a
        // query asked at 0 is late at 250 ms.
        if (!late && !passed)
            break;
        lost.push_back(f);
        // True when the query was lost only because a later-asked one was answered.
        byOrder->push_back(!late);
        counting_.erase(f.address);
        order_.pop_front();
    }
    return lost;
}

std::vector<Flights::Flight> Flights::takeBefore(uint64_t serial)
{
    std::vector<Flight> taken;
    for (prune(); !order_.empty() && order_.front().serial < serial; prune()) {
        taken.push_back(order_.front());
        counting_.erase(order_.front().address);
        order_.pop_front();
    }
    return taken;
}

Flights::TimePoint Flights::nextLoss(Duration retry)
{
    prune();
    // The result may already be past; stale entries are pruned first so an ended query sets no
    // time.
    return order_.empty() ? TimePoint::max() : order_.front().asked + retry;
}

}  // namespace host_names
