// Probe bound, start steps and the event loop over SNMP and NPA.
#include "discovery/probe_loop.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "discovery/identify.h"
#include "discovery/npa_client.h"
#include "discovery/search_list.h"
#include "discovery/snmp_glue.h"
#include "discovery/trace.h"

namespace {

int max_conn = 0;
int outstanding = 0;
int pending_failures = 0;
int last_step_started = 0;
int last_step_failures = 0;
// Start steps owed to probes that ended inside a callback: they run once the
// event loop is out of the libraries, so that no session is opened or closed
// while a library walks its own.
int owed_starts = 0;
ProbeStarter starter = start_probe;

struct SelectSource {
    const char* name;
    long long noted_ms;
    bool blocking;
    long timeout_ms;
    void (*info)(std::vector<pollfd>&, long*, bool*);
    void (*timeout)();
};

void npa_timeout_row()
{
    npa_timer_step();
}

SelectSource sources[2] = {
    {"SNMP", 0, true, 0, snmp_glue_select_info, snmp_glue_timeout},
    {"NPA", 0, true, 0, npa_select_hook, npa_timeout_row},
};

long long now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Starts probes as allowed: 0 when no address is left and nothing failed.
// An address that cannot be sent to is done without an answer and takes
// no turn: the walk goes on to the next one.
int start_step()
{
    last_step_started = 0;
    last_step_failures = 0;
    if (outstanding >= max_conn || !search_addresses_left())
        return search_addresses_left() ? 1 : 0;
    int failures = 0;
    for (int turns = 0; turns < pending_failures + 1 && outstanding < max_conn;) {
        char address[16];
        if (search_next_address(address) != 0) {
            if (pending_failures == 0 && failures == 0) {
                search_clear_addresses_left();
                return 0;
            }
            break;
        }
        if (trace_on(TRACE_PROBE))
            trace_printf("Send to %s, outstanding connections = %d\n", address, outstanding);
        switch (starter(address)) {
        case ProbeStart::Started:
            ++outstanding;
            ++last_step_started;
            ++turns;
            break;
        case ProbeStart::Unreachable:
            break;
        case ProbeStart::NotStarted:
            ++failures;
            ++turns;
            search_take_back();
            break;
        }
    }
    last_step_failures = failures;
    if (failures > 0 && max_conn - failures > 40) {
        max_conn -= failures;
        failures = 0;
    }
    pending_failures = failures;
    return 1;
}

void probe_end()
{
    --outstanding;
    ++owed_starts;
}

void run_owed_starts()
{
    while (owed_starts > 0) {
        --owed_starts;
        start_step();
    }
}

// Runs the owed start steps when an event-loop step is over.
struct OwedStarts {
    ~OwedStarts() { run_owed_starts(); }
};

}  // namespace

int compute_max_connections(int ceiling)
{
    rlimit rl;
    bool tr = trace_on(TRACE_PROBE);
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0) {
        rl.rlim_cur = rl.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &rl) != 0) {
            if (tr)
                trace_printf("setrlimit failed:%d\n", errno);
        } else if (tr) {
            trace_printf("setrlimit was successfull\n");
        }
    }
    // Standard output is duplicated; a program started with it closed
    // counts with a descriptor of /dev/null instead.
    int base = 1, opened = -1;
    if (fcntl(1, F_GETFD) == -1)
        base = opened = open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::vector<int> fds;
    while (base >= 0 && static_cast<int>(fds.size()) < ceiling) {
        int fd = dup(base);
        if (fd < 0)
            break;
        fds.push_back(fd);
    }
    for (int fd : fds)
        close(fd);
    if (opened >= 0)
        close(opened);
    int n = static_cast<int>(fds.size()) - 4;
    if (tr)
        trace_printf("Max_connections = %d\n", n);
    return n;
}

void qv_select(long seconds, long microseconds)
{
    OwedStarts owed;
    bool tr = trace_on(TRACE_EVENTS);
    if (tr)
        trace_printf("| In qv_select\n");
    std::vector<pollfd> fds;
    size_t npa_from = 0;
    bool block = true;
    long wait_ms = 0;
    for (int round = 0; round < 100; ++round) {
        fds.clear();
        for (int i = 0; i < 2; ++i) {
            SelectSource& s = sources[i];
            s.blocking = true;
            s.timeout_ms = 0;
            if (i == 1)
                npa_from = fds.size();
            s.info(fds, &s.timeout_ms, &s.blocking);
            if (s.timeout_ms < 0)
                s.timeout_ms = 1;
            s.noted_ms = now_ms();
        }
        // Each row's time is reduced by what passed since its note.
        block = true;
        bool due = false;
        long long last = sources[1].noted_ms;
        for (SelectSource& s : sources) {
            if (s.blocking)
                continue;
            long t = s.timeout_ms - static_cast<long>(last - s.noted_ms);
            if (t <= 0) {
                due = true;
                break;
            }
            if (block || t < wait_ms)
                wait_ms = t;
            block = false;
        }
        if (!due)
            break;
        if (round == 99) {
            block = false;   // still due after every retry: look again soon
            wait_ms = 1;
        }
    }
    if (tr) {
        trace_printf("| Select table: size = %d\n", 2);
        trace_printf("| Entry\t\tBlocking\tsecs\tusecs\n");
        for (const SelectSource& s : sources)
            trace_printf("| %-20s%d\t\t%ld\t%ld\n", s.name, s.blocking ? 1 : 0,
                         s.timeout_ms / 1000, (s.timeout_ms % 1000) * 1000);
    }
    if (seconds != 0 || microseconds != 0) {
        long caller = seconds * 1000 + (microseconds + 999) / 1000;
        if (block || caller < wait_ms)
            wait_ms = caller;
        block = false;
    }
    if (tr) {
        if (block)
            trace_printf("| CORVANE select block until data\n");
        else
            trace_printf("| CORVANE select ( %ld, %ld) \n", wait_ms / 1000, (wait_ms % 1000) * 1000);
    }
    // The information functions run the time-outs that are due, which may
    // end the last probes: with nothing in flight and no deadline left there
    // is nothing to wait for.
    if (block && outstanding == 0)
        return;
    int n = poll(fds.data(), fds.size(), block ? -1 : static_cast<int>(wait_ms));
    if (n <= 0) {
        for (SelectSource& s : sources)
            if (!s.blocking)
                s.timeout();
        return;
    }
    std::vector<pollfd> snmp_fds(fds.begin(), fds.begin() + static_cast<long>(npa_from));
    bool npa_ready = false;
    for (size_t i = npa_from; i < fds.size(); ++i)
        if (fds[i].revents & (POLLIN | POLLERR))
            npa_ready = true;
    snmp_glue_read(snmp_fds);
    if (npa_ready)
        read_npa_packet();
}

int probe_all(int ceiling)
{
    outstanding = 0;
    pending_failures = 0;
    owed_starts = 0;
    set_probe_end_hook(probe_end);
    max_conn = compute_max_connections(ceiling);
    if (max_conn <= 0) {
        std::fprintf(stderr,
                     "lanscout: no probe can run: only %d descriptors can be opened (at least 5 "
                     "are needed)\n",
                     max_conn + 4);
        return -1;
    }
    // The whole wave at once, as far as the bound allows: a silent network
    // that fits in it takes one round of time-outs.
    for (int i = 0; i < max_conn; ++i)
        if (start_step() == 0)
            break;
    // Starts that fail while nothing is in flight are tried again a few
    // times, a second apart; then the run gives up instead of waiting for
    // an event that cannot come.
    int stalled = 0;
    while (search_addresses_left() || outstanding > 0) {
        run_owed_starts();
        if (outstanding == 0) {
            start_step();
            if (outstanding == 0 && search_addresses_left()) {
                if (++stalled >= 3) {
                    std::fprintf(stderr, "lanscout: no probe could be started; the search "
                                         "was not finished\n");
                    return -1;
                }
                sleep(1);
                continue;
            }
            stalled = 0;
            if (outstanding == 0)
                continue;
        }
        qv_select(0, 0);
    }
    return 0;
}

int probes_outstanding()
{
    return outstanding;
}

int max_connections()
{
    return max_conn;
}

void set_probe_starter(ProbeStarter start)
{
    starter = start != nullptr ? start : start_probe;
}
