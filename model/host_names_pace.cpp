// The window and the retry time-out of the name-server queries: the
// window grows by one per answer, doubles per kSilence it stays full until
// the first loss, and halves once per round of losses; the retry time-out follows
// the answer times as a TCP sender's does (smoothed time plus four mean
// deviations), within its bounds.
#include "model/host_names_pace.h"

#include <algorithm>

namespace host_names {

void QueryPace::answered(Duration took)
{
    window_ = std::min(window_ + 1, kMostWindow);
    if (took < Duration::zero())
        took = Duration::zero();
    if (srtt_ == Duration::zero()) {
        srtt_ = std::max(took, Duration(1));
        rttvar_ = took / 2;
    } else {
        const Duration deviation = took > srtt_ ? took - srtt_ : srtt_ - took;
        rttvar_ = (3 * rttvar_ + deviation) / 4;
        srtt_ = std::max((7 * srtt_ + took) / 8, Duration(1));
    }
    retry_ = std::clamp<Duration>(srtt_ + 4 * rttvar_, kShortestRetry, kLongestRetry);
}

void QueryPace::lost(uint64_t serial, uint64_t latest)
{
    if (cut_ && serial <= cutAt_)
        return;
    cut_ = true;
    cutAt_ = latest;
    window_ = std::max(window_ / 2, kLeastWindow);
    retry_ = std::min<Duration>(2 * retry_, kLongestRetry);
}

void QueryPace::silent()
{
    if (!cut_)
        window_ = std::min(2 * window_, kMostWindow);
}

}  // namespace host_names
