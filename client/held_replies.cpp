// The bound on what replies not delivered yet hold: each Active entry's
// bytes (its record and its fragments) counted as they come and go, in the
// order the replies began; past the total, or past a request's number of
// such replies, the oldest reply goes (QV_MOST_HELD_REPLY_BYTES,
// QV_MOST_REPLIES_PER_REQUEST).
#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <vector>

#include "client/qv_internal.h"
#include "client/trace.h"
#include "runtime/nls.h"

namespace {

struct Held {
    uint64_t age;
    uint16_t cli;
    size_t bytes;
};

std::unordered_map<uint16_t, Held> held;                         // by srv_ident
std::map<uint64_t, uint16_t> by_age;                             // age -> srv_ident
std::unordered_map<uint16_t, std::vector<uint64_t>> of_request;  // cli_ident -> ages
size_t total = 0;
uint64_t next_age = 0;
bool shown = false;

// Ends a reply that went past the bound: a kept session's goes silently and
// the session stays; another request's reply ends the request, its callback
// getting the failure form.
void drop(uint16_t srv)
{
    ActiveEntry* e = detach_active(srv);
    if (e == nullptr) {
        qv_reply_closed(srv);  // a count left behind must not hold the loop
        return;
    }
    if (qv_tracing(TRACE_PACKETS))
        std::fputs("| Unfinished reply dropped: too much held.\n", qv_trace());
    if (!shown) {
        shown = true;
        NLSShow(msg::QVDrepliesdropped, MESSAGE_INFO, "RD", nullptr,
                int(QV_MOST_HELD_REPLY_BYTES >> 20), QV_MOST_REPLIES_PER_REQUEST);
    }
    const uint16_t cli = e->cli_ident;
    SessionEntry* s = find_session(cli);
    if (s == nullptr || !(s->flags & QV_SESSION_KEEP)) {
        qv_lower_outstanding(e->session_flags);
        qv_rest_ident(cli, QV_IDENT_REST_UNFINISHED);
        qv_deliver_failure(e->callback, e->user_data, e->command, e->sub_command,
                           QV_TEXT_DROPPED);
        remove_sentq(cli);
        remove_session(cli, 0);
    }
    free_active_entry(e);
}

// The age of the oldest reply of a request.
uint64_t oldest_of(uint16_t cli)
{
    const std::vector<uint64_t>& ages = of_request[cli];
    return *std::min_element(ages.begin(), ages.end());
}

}  // namespace

void qv_reply_opened(const ActiveEntry* e)
{
    const Held h{++next_age, e->cli_ident, sizeof(ActiveEntry)};
    held[e->srv_ident] = h;
    by_age[h.age] = e->srv_ident;
    of_request[h.cli].push_back(h.age);
    total += h.bytes;
}

void qv_reply_holds(const ActiveEntry* e, ptrdiff_t change)
{
    auto at = held.find(e->srv_ident);
    if (at == held.end())
        return;
    at->second.bytes += change;
    total += change;
}

void qv_reply_closed(uint16_t srv)
{
    auto at = held.find(srv);
    if (at == held.end())
        return;
    const Held h = at->second;
    held.erase(at);
    by_age.erase(h.age);
    std::vector<uint64_t>& ages = of_request[h.cli];
    ages.erase(std::remove(ages.begin(), ages.end(), h.age), ages.end());
    if (ages.empty())
        of_request.erase(h.cli);
    total -= h.bytes;
}

void qv_bound_held_replies(uint16_t cli)
{
    // Each pass looks afresh: a dropped reply's callback may have changed
    // the tables.
    while (of_request.count(cli) && of_request[cli].size() > size_t(QV_MOST_REPLIES_PER_REQUEST))
        drop(by_age[oldest_of(cli)]);
    while (total > QV_MOST_HELD_REPLY_BYTES && !by_age.empty())
        drop(by_age.begin()->second);
}

size_t qv_held_reply_bytes()
{
    return total;
}

void qv_reset_held_replies()
{
    held.clear();
    by_age.clear();
    of_request.clear();
    total = 0;
    shown = false;
}
