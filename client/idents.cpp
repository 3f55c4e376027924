// Request numbers (cli_ident): taken in turn from a 16-bit counter that
// wraps, so that a number serves again only after every other free one has,
// and never while it is in use (a Session or Sentq entry holds it) or at
// rest: a number whose request ended rests for a while, so that nothing of
// the old exchange that the server still sends or takes in meets a new
// request under the same number (see qv_rest_ident).
#include <array>

#include "client/qv_internal.h"
#include "client/server_wait.h"

namespace {

uint16_t next_ident = 1;
// By number, the second of the library's clock from which it may serve
// again (0: free).
std::array<time_t, 65536> rest_until{};
// A send waits for a free number; a send from a callback run meanwhile
// does not wait again.
bool waiting = false;
// A walk that found no free number, and when: until the clock moves on or
// a number leaves the tables, none is free still (a walk of every number
// is not made again for each registration asked meanwhile).
bool none_free = false;
time_t none_free_at = 0;

}  // namespace

bool qv_ident_resting(uint16_t ident)
{
    return rest_until[ident] > qv_now();
}

int qv_next_cli_ident()
{
    time_t now = qv_now();
    if (none_free && none_free_at == now)
        return -1;
    for (int tries = 0; tries < 65536; ++tries) {
        uint16_t ident = next_ident++;
        if (rest_until[ident] <= now && !qv_ident_in_use(ident)) {
            none_free = false;
            return ident;
        }
    }
    none_free = true;
    none_free_at = now;
    return -1;
}

bool qv_cli_ident_free()
{
    int ident = qv_next_cli_ident();
    if (ident < 0)
        return false;
    next_ident = uint16_t(ident);  // the next send takes this one
    return true;
}

void qv_ident_released()
{
    none_free = false;
}

int qv_wait_cli_ident()
{
    int ident = qv_next_cli_ident();
    if (ident >= 0 || waiting)
        return ident;
    // Numbers come free as requests end and rests run out: the requests in
    // flight end within the protocol's time-out.
    waiting = true;
    pumpUntil([&ident] { return (ident = qv_next_cli_ident()) >= 0; }, QV_COMMAND_TIMEOUT);
    waiting = false;
    return ident;
}

void qv_rest_ident(uint16_t ident, long seconds)
{
    // Whole seconds of the clock: one more, so that the rest is never
    // shorter than asked.
    time_t until = qv_now() + seconds + 1;
    if (until > rest_until[ident])
        rest_until[ident] = until;
}

void qv_set_next_cli_ident(uint16_t value)
{
    next_ident = value;
}

void qv_reset_idents()
{
    next_ident = 1;
    rest_until.fill(0);
    none_free = false;
}
