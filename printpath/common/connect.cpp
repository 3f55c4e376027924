// Connecting to a print server, the reply to a start job, and the
// intervention-required channel.
#include "printpath/common/connect.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "printpath/common/delivery.h"
#include "printpath/common/notice.h"
#include "printpath/common/program.h"
#include "printpath/common/settings.h"
#include "printpath/common/wire.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"

namespace printpath {

namespace {

bool has_letter(const std::string& s)
{
    for (char c : s)
        if (std::isalpha((unsigned char)c))
            return true;
    return false;
}

// Reads exactly len bytes, waiting at most seconds for each piece.
int read_exact(int fd, uint8_t* buf, size_t len, int seconds)
{
    size_t got = 0;
    while (got < len) {
        struct pollfd p = {fd, POLLIN, 0};
        int r = wait_poll(&p, 1, seconds * 1000);
        if (r < 0 && errno == EINTR) {
            check_signals();
            continue;
        }
        if (r <= 0)
            return -1;
        ssize_t n = read(fd, buf + got, len - got);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return -1;
        got += (size_t)n;
    }
    return 0;
}

// The wait for a print server that refuses or does not answer the data
// connection: it runs over every try (and every port a connection is
// tried on) until one connects, and is told at set times.
WaitNotices& connect_wait()
{
    // Static, so one wait is shared by all calls and outlives each try; connect_waiting tells
    // whether it is running.
    static WaitNotices wait(msg::CATSconnectwaiting);
    return wait;
}
// Set at the first failed counted try and cleared only by a counted connect, so restart() runs
// once at the start of each new wait.
bool connect_waiting = false;

// A connection not made: -1 with the error in errno.
int refused(int err)
{
    errno = err;
    return -1;
}

}  // namespace

// IPv4 only; an empty host gives -1, and a name lookup takes its first result.
int resolve_host(const std::string& host, struct in_addr* out)
{
    if (host.empty())
        return -1;
    if (!has_letter(host))
        return inet_aton(host.c_str(), out) ? 0 : -1;
    struct addrinfo hints = {}, *res = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || res == nullptr)
        return -1;
    *out = ((struct sockaddr_in*)res->ai_addr)->sin_addr;
    freeaddrinfo(res);
    return 0;
}

// "" when the host does not resolve.
std::string dotted_address(const std::string& host)
{
    struct in_addr a;
    if (resolve_host(host, &a) != 0)
        return "";
    char buf[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &a, buf, sizeof buf) ? buf : "";
}

// The device's daemon told that the print server's host is unreachable,
// and has not connected since.
static bool unreachable_told = false;

int connect_printer(const std::string& host, int port, ConnectMode mode, ConnectFlavour flavour,
                    bool device_mode)
{
    NoticeConfig& c = notice_config();
    struct in_addr addr;
    // An unresolved host never returns: the notice is sent, the report ended and the program left
    // with kStatusNotPrinted.
    if (resolve_host(host, &addr) != 0) {
        if (flavour == ConnectFlavour::JobSender)
            c.write_mask |= ROUTE_IR_ADMIN;
        Notice n;
        OutsideText shown(host);
        n.lines = {title_line(),
                   NLSString(flavour == ConnectFlavour::JobSender ? msg::CATSprinterresp
                                                                  : msg::CATSprinterinter),
                   shown, "\n", NLSString(msg::CATSprintercond), NLSString(msg::CATSnotresolve),
                   shown, NLSString(msg::CATSdataflushed)};
        dispatch_message(n);
        end_report();
        program_exit(kStatusNotPrinted);
    }
    struct sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16_t)port);
    sa.sin_addr = addr;
    // Only the data connection's tries are a wait for the print server.
    bool counted = mode != ConnectMode::NoRetry;
    // Counts time-outs for the filter outside device mode: the first three each pause 5 seconds
    // and the fourth returns, so about 15 seconds of pauses.
    int timeouts = 0;
    for (;;) {
        check_signals();
        // A new socket for each try, since the socket of a failed connect is closed below.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (connect(fd, (struct sockaddr*)&sa, sizeof sa) == 0) {
            // Lingering makes a later close wait up to kLingerSeconds for unsent data to go out.
            struct linger lg = {1, kLingerSeconds};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
            trace("Connected to %s port %d\n", OutsideText(host).logLine().c_str(), port);
            // Any connection made clears the flag, so the next unreachable network is told again.
            unreachable_told = false;
            if (counted)
                connect_waiting = false;
            return fd;
        }
        int err = errno;
        close(fd);
        trace("Connect to %s port %d: %s\n", OutsideText(host).logLine().c_str(), port, strerror(err));
        bool retry = mode == ConnectMode::Retry;
        if (counted && !connect_waiting) {
            connect_waiting = true;
            connect_wait().restart();
        }
        if (counted)
            connect_wait().check(host);
        // A network that cannot be reached counts for every flavour; a host that cannot be reached
        // counts only for Device, and for other flavours it ends at the refused call at the
        // bottom.
        if (err == ENETUNREACH || (flavour == ConnectFlavour::Device && err == EHOSTUNREACH)) {
            // The device's daemon outlives a printer switched off or a
            // network not up yet: told once, it waits as for a time-out.
            if (!device_mode || !unreachable_told) {
                // Our own word of the network, not the printer's.
                Notice n;
                n.own = true;
                n.lines = {title_line(), OutsideText(host), NLSString(msg::CATSunreachable)};
                dispatch_message(n);
                // Outside device mode the flag stays false, so each call tells again.
                unreachable_told = device_mode;
            }
            // In device mode, with any mode but NoRetry, this retries every 5 seconds without
            // limit.
            if (device_mode && mode != ConnectMode::NoRetry) {
                pause_seconds(5);
                continue;
            }
            // The Device flavour outside device mode leaves the program; the other flavours get -1
            // with the error in errno.
            if (flavour == ConnectFlavour::Device && !device_mode) {
                end_report();
                program_exit(kStatusNotPrinted);
            }
            errno = err;
            return -1;
        }
        // A refusal or a time-out is the print server's answer for now:
        // tried again without limit (the filter's time-outs a few times
        // here, and again by its caller).
        if (flavour == ConnectFlavour::JobSender) {
            if (err == ETIMEDOUT || err == ECONNREFUSED) {
                if (mode == ConnectMode::NoRetry)
                    return refused(err);
                pause_seconds(5);
                continue;
            }
        } else {
            if (err == ETIMEDOUT) {
                if (mode == ConnectMode::NoRetry)
                    return refused(err);
                if (!device_mode && ++timeouts > 3)
                    return refused(err);
                pause_seconds(5);
                continue;
            }
            if (err == ECONNREFUSED) {
                // Only Retry mode tries again after a refusal, every 15 seconds; any other mode
                // returns at once.
                if (!retry)
                    return refused(err);
                pause_seconds(15);
                continue;
            }
        }
        // check_signals runs first and may end the program; otherwise the connect is tried again
        // unless the mode is NoRetry.
        if (err == EINTR) {
            check_signals();
            if (mode == ConnectMode::NoRetry)
                return refused(err);
            continue;
        }
        return refused(err);
    }
}

// The first byte is the length of the whole message, itself included: a length of 5 reads 4 more
// bytes. Lengths 2 to 127 fit the 128-byte buffer. A failed or closed read gives -1.
int handle_ir_message(int fd, const std::string& printer_host)
{
    uint8_t msg[128];
    ssize_t n;
    do {
        n = read(fd, msg, 1);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return -1;
    size_t len = msg[0];
    if (len < 2 || len > 127) {
        trace("IR message of length %zu dropped\n", len);
        return 0;
    }
    if (read_exact(fd, msg + 1, len - 1, 10) != 0)
        return -1;
    // The acknowledgement goes back before the code is looked at, so code 0 is also acknowledged
    // and then not shown.
    Bytes ack = ir_acknowledgement(msg, len);
    if (send_all(fd, ack.data(), ack.size()) != 0)
        return -1;
    int code = msg[1];
    trace("IR message code %d\n", code);
    if (code == 0)
        return 0;
    Notice note;
    note.lines = {title_line(), NLSString(msg::CATSprinterinter),
                  OutsideText(printer_host), "\n",
                  NLSString(msg::CATSprintercond), std::string(ir_code_text(code)), "\n"};
    dispatch_message(note);
    return 0;
}

// Unlike read_exact, the time limit covers the whole reply. An interrupted wait is not counted
// among the at most 100 reads. A time-out or closed connection leaves Incomplete, or the last
// verdict of the check.
StartReply read_start_reply(int fd, uint8_t (&reply)[kNpaStartReplySize], int seconds)
{
    size_t got = 0;
    StartReply verdict = StartReply::Incomplete;
    time_t deadline = time(nullptr) + seconds;
    for (int reads = 0; verdict == StartReply::Incomplete && reads < 100;) {
        long left = (long)(deadline - time(nullptr));
        if (left <= 0)
            break;
        struct pollfd p = {fd, POLLIN, 0};
        int r = wait_poll(&p, 1, (int)(left * 1000));
        if (r < 0 && errno == EINTR) {
            check_signals();
            continue;
        }
        if (r <= 0)
            break;
        // When the buffer is full, this asks for 0 bytes and read returns 0, which ends the loop.
        ssize_t n = read(fd, reply + got, sizeof reply - got);
        reads++;
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        got += (size_t)n;
        verdict = npa_start_reply_check(reply, got);
    }
    // Every byte received is logged as two hex digits after a blank, e.g. " 01 a0", whatever the
    // verdict.
    std::string bytes;
    for (size_t i = 0; i < got; i++) {
        char h[4];
        std::snprintf(h, sizeof h, " %02x", reply[i]);
        bytes += h;
    }
    trace("Start reply:%s\n", bytes.c_str());
    return verdict;
}

// MSG_NOSIGNAL makes a closed peer fail with an error instead of raising SIGPIPE. On EAGAIN it
// waits for room without limit. A send of 0 bytes gives -1, and a len of 0 gives 0 at once.
int send_all(int fd, const void* data, size_t len)
{
    const uint8_t* p = (const uint8_t*)data;
    while (len > 0) {
        ssize_t n = send(fd, p, len, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            len -= (size_t)n;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            check_signals();
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            struct pollfd pf = {fd, POLLOUT, 0};
            int r = wait_poll(&pf, 1, -1);
            if (r < 0 && errno != EINTR)
                return -1;
            continue;
        }
        return -1;
    }
    return 0;
}

// Bytes still in the socket's send queue; 0 when the ioctl fails or reports none.
long long unacknowledged_bytes(int fd)
{
    int queued = 0;
    return ioctl(fd, SIOCOUTQ, &queued) == 0 && queued > 0 ? queued : 0;
}

// -1 when getsockopt fails or the tcp_info it fills is too short to hold tcpi_snd_wnd.
long long peer_window(int fd)
{
    struct tcp_info info = {};
    socklen_t len = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
        len < offsetof(struct tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd)
        return -1;
    return info.tcpi_snd_wnd;
}

// A linger time of zero makes close reset the connection and drop unsent data instead of waiting.
void close_at_once(int fd)
{
    struct linger lg = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    close(fd);
}

}  // namespace printpath
