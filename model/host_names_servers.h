// How the site's resolver asks its name servers for one name, as glibc's
// res_send does: for each of resolv.conf's attempts, each server in turn
// (from a name's first server: the first of the list, or the next in turn
// under "options rotate"), each waited for its time-out before the next is
// asked, and a server that failed (SERVFAIL, REFUSED, no route) passed for
// the next at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

namespace host_names {

class ServerPlan {
public:
    using Duration = std::chrono::steady_clock::duration;

    // Name servers glibc asks at most (MAXNS).
    static constexpr size_t kMostServers = 3;

    // timeout: resolv.conf's, in whole seconds as glibc keeps it.
    ServerPlan(std::chrono::seconds timeout, int attempts, size_t servers);
    // Stretches or shrinks every time-out so that the whole wait is wait.
    void scaleTo(Duration wait);

    size_t servers() const { return timeouts_.size(); }
    // A name's visits: attempts rounds of every server.
    size_t visits() const { return size_t(attempts_) * servers(); }
    // The server of a name's visit, given its first server.
    size_t server(size_t first, size_t visit) const { return (first + visit) % servers(); }
    // How long a query to a server is waited for: glibc's send_dg gives
    // the first the time-out, the index-th (timeout << index) / count
    // seconds, at least one.
    Duration timeout(size_t server) const { return timeouts_[server]; }
    // The whole wait for a name: every visit's time-out.
    Duration wait() const;
    // The visit after `visit`, passing those of silent servers while any
    // server is not silent; visits() when none is left.
    size_t next(size_t first, size_t visit, const std::vector<bool>& silent) const;
    // The first visit of a name (0, or the first of a server not silent).
    size_t start(size_t first, const std::vector<bool>& silent) const;

private:
    int attempts_;
    std::vector<Duration> timeouts_;
};

}  // namespace host_names
