// The order and time-outs of a name's queries to the name servers (see
// host_names_servers.h).
#include "model/host_names_servers.h"

#include <algorithm>

namespace host_names {

ServerPlan::ServerPlan(std::chrono::seconds timeout, int attempts, size_t servers)
    : attempts_(std::max(attempts, 1))
{
    // Each later server gets the timeout doubled per position and divided by the server count.
    // With timeout 5 s and 3 servers: 5, 10/3 = 3 and 20/3 = 6 seconds, each at least 1 s.
    servers = std::clamp<size_t>(servers, 1, kMostServers);
    const long long retrans = std::max<long long>(timeout.count(), 1);
    for (size_t i = 0; i < servers; ++i) {
        long long s = retrans << i;
        if (i > 0)
            s /= static_cast<long long>(servers);
        timeouts_.push_back(std::chrono::seconds(std::max(s, 1LL)));
    }
}

void ServerPlan::scaleTo(Duration wait)
{
    // Multiplies every timeout by wait over the current total (rounds times attempts), keeping
    // each at least one tick.
    const double scale = double(wait.count()) / double(this->wait().count());
    for (Duration& t : timeouts_)
        t = std::max(Duration(1), Duration(Duration::rep(double(t.count()) * scale)));
}

ServerPlan::Duration ServerPlan::wait() const
{
    Duration round{0};
    for (Duration t : timeouts_)
        round += t;
    return round * attempts_;
}

size_t ServerPlan::next(size_t first, size_t visit, const std::vector<bool>& silent) const
{
    // When every server is silent, none is skipped; otherwise visits to silent servers are passed
    // over.
    const bool anyAnswers = std::find(silent.begin(), silent.end(), false) != silent.end();
    for (size_t v = visit + 1; v < visits(); ++v)
        if (!anyAnswers || !silent[server(first, v)])
            return v;
    // visits() means no visit is left.
    return visits();
}

size_t ServerPlan::start(size_t first, const std::vector<bool>& silent) const
{
    const bool anyAnswers = std::find(silent.begin(), silent.end(), false) != silent.end();
    // Visit 0 is kept unless its server is silent while another answers.
    return !anyAnswers || !silent[server(first, 0)] ? 0 : next(first, 0, silent);
}

}  // namespace host_names
