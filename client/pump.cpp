// Time base, timer passes, time-out and refusal reports, flow control, the
// window of requests in flight and the event pump of the client library.
//
// Deadlines (seconds of the library clock; 0 = not armed):
//   Sentq  whole-command  send + 180        -> time-out report
//          ACK-resend     send/ACK/resend+3 -> unacknowledged fragments again
//          FIN-wait       server FIN + 180  -> time-out report
//   Active data           first fragment + 180, again at completion
//          FIN-resend     completion + 3, then twice as long each time up to
//                         QV_FIN_RESEND_MOST -> the client's FIN again
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/select.h>

#include "client/qv_internal.h"
#include "client/server_wait.h"
#include "client/trace.h"
#include "runtime/display.h"

namespace {

time_t (*custom_clock)() = nullptr;
unsigned time_scale = 1;
time_t scale_base_epoch = 0;
long long scale_base_ms = 0;

long long monotonic_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void (*interrupt_hook)() = nullptr;

// Callbacks run so far: the pump returns after a timer pass that ran one.
unsigned long callbacks_run = 0;
// Set once a program or test chose the time scale itself.
bool scale_chosen = false;

int flow_control = 0;
int outstanding = 0;
constexpr int FLOW_LIMIT = 100;

// The window of requests in flight (0: none), and whether a send waits for
// a slot now.
int window_limit = 0;
bool window_waiting = false;

// Datagrams handled at most after one wait of the pump, so that the
// caller's descriptor is looked at again now and then.
constexpr int DRAIN_LIMIT = 256;

}  // namespace

const char* const QV_TEXT_TRANSMIT_TIMEOUT = "Transmit timeout";
const char* const QV_TEXT_REFUSED = "Connection refused";
const char* const QV_TEXT_BAD_REPLY = "Malformed reply";
const char* const QV_TEXT_NO_MEMORY = "Out of memory";
const char* const QV_TEXT_DROPPED = "Reply dropped: too much reply data held";

time_t qv_now()
{
    if (custom_clock)
        return custom_clock();
    if (time_scale <= 1)
        return std::time(nullptr);
    return scale_base_epoch + (time_t)((monotonic_ms() - scale_base_ms) * time_scale / 1000);
}

void qv_set_clock(time_t (*clock)())
{
    custom_clock = clock;
}

void qv_set_time_scale(unsigned scale)
{
    scale_chosen = true;
    scale_base_epoch = std::time(nullptr);
    scale_base_ms = monotonic_ms();
    time_scale = scale ? scale : 1;
}

void qv_time_scale_from_environment()
{
    if (scale_chosen)
        return;
    // Never for a program that runs with privileges its user does not have.
    const char* text = secure_getenv(QV_TIME_SCALE_VARIABLE);
    if (text == nullptr || *text == 0)
        return;
    char* end = nullptr;
    unsigned long scale = std::strtoul(text, &end, 10);
    if (*end == 0 && scale >= 1 && scale <= 1000)
        qv_set_time_scale((unsigned)scale);
}

void qv_run_callback(RequestCallback cb, void* reply, intptr_t user)
{
    if (cb == nullptr)
        return;
    ++callbacks_run;
    cb(reply, user);
}

// --- flow control ---

void qv_set_flow_control(int on)
{
    flow_control = on;
}

int qv_outstanding_requests()
{
    return outstanding;
}

void qv_lower_outstanding(uint16_t session_flags)
{
    if (flow_control && session_flags == 0 && outstanding > 0)
        --outstanding;
}

bool qv_flow_control_wait(uint16_t session_flags)
{
    if (!flow_control || session_flags != 0)
        return true;
    return ++outstanding <= FLOW_LIMIT ||
           pumpUntil([] { return outstanding <= FLOW_LIMIT / 2; }, kReplyWaitSeconds);
}

// --- window of requests in flight ---

void qv_set_request_window(int limit)
{
    window_limit = limit > 0 ? limit : 0;
}

int qv_request_window()
{
    return window_limit;
}

int qv_unanswered_requests()
{
    return unanswered_requests();
}

// Before a request without session flags goes out: pumps until the window
// has a free slot, at most the reply wait.
bool qv_window_wait(uint16_t session_flags)
{
    if (window_limit <= 0 || session_flags != 0 || window_waiting)
        return true;
    window_waiting = true;
    bool room = pumpUntil([] { return unanswered_requests() < window_limit; }, kReplyWaitSeconds);
    window_waiting = false;
    return room;
}

// --- failure reports ---

bool qv_undecoded_request(uint8_t command, uint8_t sub_command)
{
    return (command == QV_PRINTER_LIST && sub_command == QV_GET_PRINTER_LIST) ||
           (command == QV_ADAPTER_CMD && sub_command == QV_ADAPTER_DATA) ||
           (command == QV_SERVER_INFO && sub_command == QV_REGISTER_CLIENT) ||
           (command == QV_SERVER_INFO && sub_command == QV_REQUEST_TAG_DEFINITIONS);
}

void qv_deliver_failure(RequestCallback cb, intptr_t user, uint8_t command, uint8_t sub_command,
                        const char* text)
{
    if (cb == nullptr)
        return;
    if (qv_undecoded_request(command, sub_command)) {
        qv_run_callback(cb, nullptr, 0);
        return;
    }
    ReturnInfo info{};
    info.type = QV_ERROR;
    info.error.code = QV_ERR_LIBRARY;
    info.error.text = text;
    qv_run_callback(cb, &info, user);
}

void transmit_timeout(uint16_t cli_ident)
{
    SessionEntry* s = find_session(cli_ident);
    qv_lower_outstanding(s ? s->flags : 0);
    // The server may still be working on the request and answer it late.
    qv_rest_ident(cli_ident, QV_IDENT_REST_UNFINISHED);
    if (s == nullptr)
        return;
    const char* text = s->refused ? QV_TEXT_REFUSED : QV_TEXT_TRANSMIT_TIMEOUT;
    s->refused = 0;
    if (qv_tracing(TRACE_PACKETS))
        std::fputs("| Found session \n", qv_trace());
    if (qv_tracing(TRACE_TIMEOUTS)) {
        std::fprintf(qv_trace(), "TRANSMIT TIMEOUT OF %s\n", command_name(s->command, s->sub_command));
        std::fflush(qv_trace());
    }
    qv_deliver_failure(s->callback, s->user_data, s->command, s->sub_command, text);
}

void qv_server_refused()
{
    time_t now = qv_now();
    auto mark = [](uint16_t cli) {
        if (SessionEntry* s = find_session(cli))
            s->refused = 1;
    };
    for (int i = 0; SentqEntry* e = sentq_at(i); ++i) {
        e->command_deadline = now;
        qv_sentq_deadlines_changed(e);
        mark(e->cli_ident);
    }
    for (int i = 0; ActiveEntry* e = active_at(i); ++i) {
        e->data_deadline = now;
        qv_active_deadlines_changed(e);
        mark(e->cli_ident);
    }
}

// --- timer passes ---
//
// Each pass takes the entries in the order of their soonest deadline and
// stops at the first that is not due, so that it costs what is due, not
// what is under way.

namespace {

bool passed(time_t deadline, time_t now)
{
    return deadline != 0 && deadline <= now;
}

long seconds_until(time_t next, time_t now)
{
    if (next <= 0)
        return 0;
    // A deadline that is due but was made during this pass counts as one
    // second away, never as "no deadline".
    return next > now ? (long)(next - now) : 1;
}

// Bounds the entries one pass handles, so that a callback that keeps
// failing and resending cannot hold the pump.
constexpr int MAX_HANDLED = 10000;

// Handles a due Sentq entry: its time-out report, or its resend.
void sentq_due(SentqEntry* e, time_t now)
{
    if (passed(e->fin_deadline, now) || passed(e->command_deadline, now)) {
        if (qv_tracing(TRACE_PACKETS))
            std::fputs("| Timeout of entire command. \n", qv_trace());
        uint16_t cli = e->cli_ident;
        SentqEntry* gone = detach_sentq(cli);
        transmit_timeout(cli);
        remove_session(cli, 1);
        free_sentq_entry(gone);
    } else if (passed(e->ack_deadline, now)) {
        if (qv_tracing(TRACE_PACKETS))
            std::fputs("| Timeout of ACKS resend. \n", qv_trace());
        e->ack_deadline = now + QV_RESEND_INTERVAL;
        qv_sentq_deadlines_changed(e);
        qv_resend_packet(e);
    } else {
        qv_sentq_deadlines_changed(e);  // queued under an old deadline
    }
}

// Handles a due Active entry: its time-out report, or its FIN again.
void active_due(ActiveEntry* e, time_t now)
{
    if (passed(e->data_deadline, now)) {
        uint16_t cli = e->cli_ident;
        ActiveEntry* gone = detach_active(e->srv_ident);
        transmit_timeout(cli);
        remove_sentq(cli);
        remove_session(cli, 0);
        free_active_entry(gone);
    } else if (passed(e->fin_deadline, now)) {
        e->fin_interval = uint16_t(e->fin_interval < QV_RESEND_INTERVAL ? QV_RESEND_INTERVAL
                                   : std::min(2 * e->fin_interval, QV_FIN_RESEND_MOST));
        e->fin_deadline = now + e->fin_interval;
        qv_active_deadlines_changed(e);
        qv_resend_fin(e->command, e->sub_command, e->cli_ident, e->srv_ident);
    } else {
        qv_active_deadlines_changed(e);
    }
}

}  // namespace

long sentq_timeouts()
{
    time_t now = qv_now(), next = 0;
    for (int handled = 0;; ++handled) {
        now = qv_now();
        SentqEntry* e = qv_sentq_soonest(&next);
        if (e == nullptr || next > now || handled == MAX_HANDLED)
            break;
        sentq_due(e, now);
    }
    return seconds_until(next, now);
}

long active_timeouts()
{
    time_t now = qv_now(), next = 0;
    for (int handled = 0;; ++handled) {
        now = qv_now();
        ActiveEntry* e = qv_active_soonest(&next);
        if (e == nullptr || next > now || handled == MAX_HANDLED)
            break;
        active_due(e, now);
    }
    return seconds_until(next, now);
}

// --- event pump ---

namespace {

// Both timer passes; the sooner non-zero result in seconds, 0 for none.
long run_timers()
{
    long a = sentq_timeouts();
    long b = active_timeouts();
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    return a < b ? a : b;
}

// Library seconds as real microseconds.
long long real_microseconds(long seconds)
{
    return (long long)seconds * 1000000LL / (time_scale ? time_scale : 1);
}

}  // namespace

int set_select_timeout(int* bound, fd_set* read_set, timeval* timeout, int* no_deadline)
{
    long seconds = run_timers();
    long long us = custom_clock ? (long long)seconds * 1000000LL : real_microseconds(seconds);
    timeout->tv_sec = (time_t)(us / 1000000);
    timeout->tv_usec = (suseconds_t)(us % 1000000);
    int s = qv_client_socket();
    if (s >= 0) {
        FD_SET(s, read_set);
        if (s + 1 > *bound)
            *bound = s + 1;
    }
    *no_deadline = seconds == 0;
    return 0;
}

PumpResult qv_select_events(int fd, long seconds, long microseconds)
{
    fd_set read_set;
    FD_ZERO(&read_set);
    int bound = 0;
    timeval table{};
    int no_deadline = 0;
    unsigned long callbacks_before = callbacks_run;
    set_select_timeout(&bound, &read_set, &table, &no_deadline);
    // A time-out report that ran in the timer passes may have ended the
    // caller's wait: the caller looks at its flag before anything waits.
    if (callbacks_run != callbacks_before)
        return PumpResult::WaitEnded;
    if (fd >= 0) {
        FD_SET(fd, &read_set);
        if (fd + 1 > bound)
            bound = fd + 1;
    }
    timeval wait{};
    timeval* wait_pointer = &wait;
    bool caller_zero = seconds == 0 && microseconds == 0;
    if (no_deadline) {
        if (caller_zero)
            wait_pointer = nullptr;
        else
            wait = timeval{(time_t)seconds, (suseconds_t)microseconds};
    } else {
        long long caller_us = (long long)seconds * 1000000LL + microseconds;
        long long table_us = (long long)table.tv_sec * 1000000LL + table.tv_usec;
        if (!caller_zero && caller_us < table_us)
            wait = timeval{(time_t)seconds, (suseconds_t)microseconds};
        else
            wait = table;
    }
    // Nothing to wait for: no deadline, no caller's time and descriptor,
    // and no socket or no request that a datagram could answer.
    if (wait_pointer == nullptr && fd < 0 && (bound == 0 || session_count() == 0))
        return PumpResult::WaitEnded;
    if (interrupt_hook)
        interrupt_hook();
    int n = select(bound, &read_set, nullptr, nullptr, wait_pointer);
    if (n < 0) {
        int e = errno;
        if (e == EINTR && interrupt_hook)
            interrupt_hook();
        errno = e;
        return PumpResult::Failed;
    }
    if (n == 0) {
        run_timers();
        return PumpResult::WaitEnded;
    }
    int s = qv_client_socket();
    if (s >= 0 && FD_ISSET(s, &read_set)) {
        // Every datagram that is ready is handled after this one wait; the
        // control packets that answer them go out together.
        unsigned long refusals = qv_refusal_count();
        qv_take_sooner_deadline();
        qv_begin_batch();
        for (int i = 0; i < DRAIN_LIMIT && qv_receive_one() == 1; ++i) {
        }
        qv_end_batch();
        // The datagrams armed a deadline sooner than any the program's
        // timer watched (a complete reply's FIN resend, when its DONE may
        // be lost): the before-send hook lets that timer look again, so
        // the resend is not left to the next request the program sends.
        if (qv_take_sooner_deadline())
            SchedulePollServer();
        // A refusal ends the waiting requests now.
        if (qv_refusal_count() != refusals)
            run_timers();
        return PumpResult::Datagram;
    }
    return PumpResult::FdReadable;
}

void qv_set_interrupt_hook(void (*hook)())
{
    interrupt_hook = hook;
}

PumpResult qv_process_events(int fd, long seconds, long microseconds)
{
    return qv_select_events(fd, seconds, microseconds);
}

uint32_t qv_real_ms(unsigned seconds)
{
    long long us = custom_clock ? (long long)seconds * 1000000LL : real_microseconds(seconds);
    return (uint32_t)(us / 1000);
}

int qv_next_timeout_ms(uint32_t* ms)
{
    long seconds = run_timers();
    if (ms) {
        long long us = custom_clock ? (long long)seconds * 1000000LL : real_microseconds(seconds);
        uint32_t value = (uint32_t)(us / 1000);
        if (seconds > 0 && value == 0)
            value = 1;
        *ms = value;
    }
    return 1;
}
