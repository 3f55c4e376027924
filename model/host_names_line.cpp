// The line of addresses waiting to be asked of the name servers (see
// host_names_line.h).
#include "model/host_names_line.h"

#include <algorithm>

namespace host_names {

void AskLine::again(uint32_t address, int times, TimePoint now, Duration retry)
{
    if (times <= 1)
        waiting_.push_front(address);
    else
        later_.emplace(now + retry * (1 << std::min(times - 2, 16)), address);
}

void AskLine::due(TimePoint now)
{
    while (!later_.empty() && later_.top().first <= now) {
        waiting_.push_front(later_.top().second);
        later_.pop();
    }
}

}  // namespace host_names
