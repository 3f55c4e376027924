// netpty: carries print data to a port of a Halvern print server over TCP
// without NPA framing. In filter mode it copies one job from standard
// input or a file; in device mode ("-d") it is a daemon that offers a
// pseudo-terminal under a name in /dev and sends whatever is written there,
// writing the printer's answers back. Notices as in netsend.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "printpath/common/connect.h"
#include "printpath/common/notice.h"
#include "printpath/common/privilege.h"
#include "printpath/common/program.h"
#include "printpath/common/sender.h"
#include "printpath/common/settings.h"
#include "printpath/common/wire.h"
#include "printpath/netpty/device_reader.h"
#include "printpath/netpty/pty_device.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"

using namespace printpath;

namespace {

constexpr size_t kReadBlock = 65536;
constexpr int kRawPort = 9100;

struct Settings : SenderOptions {  // port 0: not given
    std::string device;
    std::string accounting;
    bool accounting_given = false;
};

Settings S;
bool device_mode = false;
bool header_on = false;  // send the port header on every data connection
int in_fd = 0;
int data_fd = -1;
int ir_fd = -1;
FILE* acct = nullptr;
long long bytes_read = 0;
std::string start_time;
bool closing_alarm = false;

// Filter mode: the job data of the last read, in input_buf: pending_len
// bytes of which pending_off went out.
std::vector<char> input_buf(kReadBlock);
size_t pending_len = 0;
size_t pending_off = 0;
bool input_done = false;

int signal_status(int sig)
{
    // The wait for the printer to close after the whole job went out.
    return sig == SIGALRM && closing_alarm ? 0 : -1;
}

void parse_options(int argc, char** argv)
{
    NoticeConfig& c = notice_config();
    int opt;
    while ((opt = getopt(argc, argv, "xd:u:a:n:p:f:m:w:l:rs:j:h:M:DW:z:")) != -1) {
        switch (opt) {
        case 'd':
            S.device = cut(optarg, 254);
            device_mode = true;
            break;
        case 'z':
            S.accounting = cut(optarg, 1023);
            S.accounting_given = true;
            break;
        default:
            if (!sender_option(opt, optarg, S))
                program_exit(-1);
        }
    }
    sender_host(argc, argv, S);
    if (c.echo && device_mode) {
        NLSPrint(msg::CATSnotusedsametime);
        program_exit(-1);
    }
    sender_notice_settings(S);
    c.device_mode = device_mode;
    if (S.port > 0) {
        header_on = true;
        if (S.ir_port < 0)
            S.ir_port = S.port == 1 ? 9200 : 9200 + S.port;
    }
    if (S.ir_port < 0)
        S.ir_port = 9200;
}

void open_accounting()
{
    if (!S.accounting_given)
        return;
    if (!S.accounting.empty()) {
        int fd = open(S.accounting.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0)
            acct = fdopen(fd, "w");
    }
    if (acct != nullptr) {
        std::fprintf(acct, "--- %s ---\n", now_text().c_str());
        std::fflush(acct);
    }
}

void account(size_t n)
{
    bytes_read += (long long)n;
    if (!S.accounting_given)
        return;
    FILE* out = acct ? acct : stderr;
    // One line per block: the job's name and user stay on it.
    std::fprintf(out, "%s:%s:%lld:%s\n", OutsideText(S.job).logLine().c_str(),
                 OutsideText(S.user).logLine().c_str(), bytes_read, start_time.c_str());
    std::fflush(out);
}

// Connects the data port: with a print-server port, behind the port
// header on the data port; without one, the data port when the print server
// takes it (the port header from then on), else raw on 9100. -1 when the
// print server could not be reached in the time allowed; the device tries
// until it is there, as what was written to it must not be lost.
int open_data_port()
{
    time_t give_up = time(nullptr) + kConnectRetryLimit;
    for (;;) {
        int fd;
        if (header_on) {
            fd = connect_printer(S.host, S.data_port, ConnectMode::Retry, ConnectFlavour::Device, device_mode);
        } else {
            fd = connect_printer(S.host, S.data_port, ConnectMode::Probe, ConnectFlavour::Device, device_mode);
            if (fd >= 0) {
                header_on = true;
                S.port = 1;
            } else {
                fd = connect_printer(S.host, kRawPort, ConnectMode::Retry, ConnectFlavour::Device,
                                     device_mode);
            }
        }
        if (fd >= 0 && header_on) {
            Bytes h = port_header_netpty(port_header_fields(S));
            if (send_all(fd, h.data(), h.size()) != 0) {
                close(fd);
                fd = -1;
            }
        }
        if (fd >= 0) {
            set_nonblocking(fd, true);
            data_fd = fd;
            return 0;
        }
        if (!device_mode && time(nullptr) >= give_up)
            return -1;
        pause_seconds(5);
    }
}

void close_data()
{
    if (data_fd >= 0)
        close(data_fd);
    data_fd = -1;
}

[[noreturn]] void finish(int status)
{
    close_data();
    if (ir_fd >= 0)
        close(ir_fd);
    program_exit(status);
}

// The job handed data to the current data connection.
bool job_on_connection = false;
// Device mode: the running job lost data with its connection, and the rest
// of it is not sent, only counted.
bool job_cut = false;
long long cut_bytes = 0;

// A catalog message with one count in it.
std::string count_text(int message, long long count)
{
    char* t = NLSFormat(message, count);
    std::string s = t ? t : "";
    NLSFree(t);
    return s;
}

// The data connection ended: the print server closed it (err 0) or it
// failed (err). What the print server had not acknowledged of the data
// handed to it is lost, and a notice says how much. A job that had data on
// a connection that failed, or that lost data with it, is cut short: on a
// new connection the print server would take the rest for a job of its
// own. Outside device mode that ends the program with -1, as a lost
// network does; in device mode the rest of the job is counted and not
// sent, and the next job opens a new connection.
void data_ended(int err)
{
    long long lost = err == 0 ? settle_connection(data_fd, kLingerSeconds) : unacknowledged_bytes(data_fd);
    trace("Data connection ended (%s): %lld bytes not acknowledged\n", err ? strerror(err) : "closed", lost);
    if (lost > 0) {
        close_at_once(data_fd);
        data_fd = -1;
    }
    close_data();
    bool cut = job_on_connection && (lost > 0 || err != 0);
    job_on_connection = false;
    if (lost > 0 || cut || network_loss(err)) {
        std::vector<std::string> more;
        if (lost > 0)
            more.push_back(count_text(msg::CATSdatalost, lost));
        if (cut && device_mode)
            more.push_back(NLSString(msg::CATSjobrestcut));
        connection_lost_notice(more);
        if (!device_mode) {
            end_report();
            finish(-1);
        }
    }
    if (cut) {
        job_cut = true;
        cut_bytes = 0;
    }
    if (err != 0)
        reopen_ir_channel(ir_fd, S, ConnectFlavour::Device, device_mode);
}

void end_of_input()
{
    end_report();
    input_done = true;
    if (data_fd < 0)
        finish(0);
    closing_alarm = true;
    alarm(120);
    shutdown(data_fd, SHUT_WR);
}

// Sends what it can of the pending data of filter mode; -1 with errno when
// the connection failed.
int send_pending()
{
    ssize_t n = send(data_fd, input_buf.data() + pending_off, pending_len - pending_off,
                     MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
        pending_off += (size_t)n;
        job_on_connection = true;
    }
    return n < 0 && errno != EAGAIN && errno != EINTR ? -1 : 0;
}

// The job's input of filter mode was readable: one block is read and
// passed on.
void serve_input()
{
    ssize_t n = read(in_fd, input_buf.data(), input_buf.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n < 0) {
        end_report();
        finish(-1);
    }
    if (n == 0) {
        end_of_input();
        return;
    }
    pending_len = (size_t)n;
    pending_off = 0;
    account((size_t)n);
    if (data_fd >= 0 && send_pending() != 0)
        data_ended(errno);
}

void filter_loop()
{
    for (;;) {
        check_signals();
        bool have_pending = pending_off < pending_len;
        if (have_pending && data_fd < 0 && open_data_port() != 0)
            finish(-1);
        SenderPoll ps = sender_poll_set(data_fd, ir_fd, in_fd, have_pending, input_done);
        if (poll(ps.p, ps.count, ps.timeout(-1)) < 0) {
            if (errno == EINTR)
                continue;
            finish(-1);
        }
        serve_ir_channel(ps, ir_fd, S.host);
        if (ps.readable(ps.data)) {
            ssize_t n = read_printer_side(data_fd, -1);
            if (n == 0) {
                data_ended(0);
                if (input_done)
                    finish(0);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                data_ended(errno);
                continue;
            }
        }
        if (ps.data >= 0 && data_fd >= 0 && have_pending && (ps.p[ps.data].revents & POLLOUT)) {
            if (send_pending() != 0) {
                data_ended(errno);
                continue;
            }
        }
        if (ps.readable(ps.input))
            serve_input();
    }
}

// The device's data: read from the master side by the reader's thread,
// taken here in order and sent.
DeviceReader reader;
// Bytes of the device's data taken from the reader (sent, or not sent for
// a job cut short).
long long device_taken = 0;
// Data of a job came through the device since the last job ended.
bool device_job_running = false;

// The device's writer is gone: the job is over (the reader's thread has
// set the modes back to raw for the next one already). What a job cut
// short did not send is told, and the next job has its own bounds in the
// log.
void device_job_end(bool modes_reset)
{
    if (modes_reset)
        trace("Device modes set back to raw\n");
    if (job_cut && cut_bytes > 0)
        notify_lines({title_line(), count_text(msg::CATSjobrestnotsent, cut_bytes)});
    job_cut = false;
    cut_bytes = 0;
    job_on_connection = false;
    if (device_job_running)
        notices_job_end();
    device_job_running = false;
}

// Data of the device is to go out: each new piece is accounted for.
void device_data(const DeviceReader::Piece& p)
{
    device_job_running = true;
    long long seen = device_taken + (long long)p.len;
    if (seen > bytes_read)
        account((size_t)(seen - bytes_read));
}

// Takes n bytes of the device's data from the reader.
void device_took(size_t n)
{
    reader.consumed(n);
    device_taken += (long long)n;
}

// Sends what it can of the piece: 1 when all of it went, 0 when the
// connection took part or none of it (wait until it takes more), -1 with
// errno when it failed.
int send_device_data(const DeviceReader::Piece& p)
{
    ssize_t n = send(data_fd, p.data, p.len, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
        device_took((size_t)n);
        job_on_connection = true;
    }
    if (n < 0)
        return errno == EAGAIN || errno == EINTR ? 0 : -1;
    return (size_t)n == p.len ? 1 : 0;
}

// Blocks sent one after another without a wait between them: then the
// channels are looked at without waiting, so that a long stream into a
// fast connection still hears the print server.
constexpr int kSendsBetweenLooks = 16;

// The device's data goes out as the reader gives it, sent first and waited
// for only when the connection is full; a wait watches the connections and
// either the reader or room on the data connection.
void device_loop()
{
    bool full = false;  // the data connection took the last send only in part
    int sends = 0;      // sends since the last wait
    for (;;) {
        check_signals();
        DeviceReader::Piece p = reader.next();
        if (p.end) {
            device_job_end(p.modes_reset);
            reader.end_done();
            continue;
        }
        if (p.len > 0) {
            device_data(p);
            if (job_cut) {
                // What is left of a job cut short is counted, not sent.
                device_took(p.len);
                cut_bytes += (long long)p.len;
                continue;
            }
            if (data_fd < 0 && open_data_port() != 0)
                finish(-1);
            if (!full && sends < kSendsBetweenLooks) {
                int r = send_device_data(p);
                if (r < 0) {
                    data_ended(errno);
                    full = false;
                    continue;
                }
                sends++;
                if (r > 0)
                    continue;
                full = true;
            }
        } else if (!reader.arm()) {
            continue;  // something came meanwhile
        }
        SenderPoll ps = sender_poll_set(data_fd, ir_fd, reader.wake_fd(), p.len > 0, false);
        int r = poll(ps.p, ps.count, ps.timeout(p.len > 0 && !full ? 0 : -1));
        int err = errno;
        sends = 0;
        if (p.len == 0)
            reader.disarm();
        if (r < 0) {
            if (err == EINTR)
                continue;
            finish(-1);
        }
        serve_ir_channel(ps, ir_fd, S.host);
        if (ps.readable(ps.data)) {
            // The device's reader gets the printer's answers.
            ssize_t n = read_printer_side(data_fd, in_fd);
            if (n == 0) {
                data_ended(0);
                full = false;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                data_ended(errno);
                full = false;
                continue;
            }
        }
        if (ps.data >= 0 && (ps.p[ps.data].revents & (POLLOUT | POLLERR | POLLHUP)))
            full = false;
    }
}

// Makes the device's name in /dev exclusively; ends the program when it
// cannot (the name is never one that leaves /dev).
std::string create_device_file()
{
    std::string path = "/dev/" + S.device;
    bool plain = !S.device.empty() && S.device.find('/') == std::string::npos && S.device[0] != '.';
    int fd = plain ? open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
    if (fd < 0) {
        int err = plain ? errno : EINVAL;
        NLSPrint(msg::CATSnotcreatedevice, path.c_str());
        NLSPrint(err == EEXIST ? msg::CATSnopermission : msg::CATSdevfileexists);
        program_exit(-1);
    }
    close(fd);
    return path;
}

void become_daemon()
{
    int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; fd++)
        dup2(null, fd);
    if (null > 2)
        close(null);
    pid_t pid = fork();
    if (pid < 0)
        program_exit(-1);
    if (pid > 0)
        std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv)
{
    privilege_init();
    NLSOpenCatalog(1);
    parse_options(argc, argv);
    start_time = now_text();

    install_sender_signals(signal_status);
    open_log();
    open_accounting();

    NoticeConfig& c = notice_config();
    int responses = ROUTE_RESPONSE_USER | ROUTE_RESPONSE_ADMIN;
    if (device_mode && ((c.write_mask | c.mail_mask) & responses)) {
        NLSPrint(msg::CATSrespignored);
        NLSPrint(msg::CATSinvalidindevice);
        c.write_mask &= ~responses;
        c.mail_mask &= ~responses;
    }
    require_notice_user(S.user);

    if (!device_mode) {
        in_fd = open_job_input(S);
        if (open_data_port() != 0)
            program_exit(-1);
    } else {
        std::string path = create_device_file();
        set_device_link(path);
        std::fflush(nullptr);
        if (!c.debug)
            become_daemon();
        setsid();
        int master = -1;
        if (open_pty_device(&master, path, c.debug) != 0) {
            if (c.debug)
                std::printf("Could not open pty exiting\n");
            program_exit(-1);
        }
        in_fd = master;
        set_nonblocking(master, true);
        if (reader.start(master) != 0)
            program_exit(-1);
    }
    ir_fd = connect_printer(S.host, S.ir_port, ConnectMode::NoRetry, ConnectFlavour::Device, device_mode);
    if (device_mode)
        device_loop();
    else
        filter_loop();
}
