// netpty: carries print data to a port of a Halvern print server over TCP
// without NPA framing. In filter mode it copies one job from standard
// input or a file; in device mode ("-d") it is a daemon that offers a
// pseudo-terminal under a name in /dev and sends whatever is written there,
// writing the printer's answers back. Notices as in netsend.
#include <algorithm>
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
#include "printpath/common/delivery.h"
#include "printpath/common/job_end.h"
#include "printpath/common/job_ledger.h"
#include "printpath/common/notice.h"
#include "printpath/common/privilege.h"
#include "printpath/common/program.h"
#include "printpath/common/sender.h"
#include "printpath/common/settings.h"
#include "printpath/common/wire.h"
#include "printpath/netpty/accounting.h"
#include "printpath/netpty/device_reader.h"
#include "printpath/netpty/pty_device.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/output_file.h"
#include "runtime/system_files.h"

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

// Filter mode: the job data of the last read, in input_buf: pending_len
// bytes of which pending_off went out.
std::vector<char> input_buf(kReadBlock);
size_t pending_len = 0;
size_t pending_off = 0;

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
        UniqueFd fd;
        SystemFile r = OpenOutputFile(S.accounting, OutputStart::Empty, fd);
        if (r == SYSTEM_FILE_REFUSED)
            ShowPathRefused(MESSAGE_ERROR, "Refused");
        if (r == SYSTEM_FILE_OK && (acct = fdopen(fd.get(), "w")) != nullptr)
            fd.release();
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
    std::fputs(accounting_line(OutsideText(S.job), OutsideText(S.user), bytes_read, start_time).c_str(), out);
    std::fflush(out);
}

// The jobs on the data connection. Filter mode has one, the program's.
JobLedger ledger(kLedgerJobs);
// The largest receive window the print server gave on this connection:
// about what it can hold acknowledged and not yet read. Its window shrinks
// by what it takes in and does not read, but it also grows as the
// connection goes on, so that what it holds unread cannot be told from it
// any closer: a reset may have thrown away any of that much.
long long peer_window_most = 0;

// Takes the window of the print server's last acknowledgement.
void note_peer_window()
{
    peer_window_most = std::max(peer_window_most, peer_window(data_fd));
}

// Connects the data port: with a print-server port, behind the port
// header on the data port; without one, the data port when the print server
// takes it (the port header from then on), else raw on 9100. -1 when the
// print server is waited for until it is there (a refusal or silence is
// its answer for now), and what was written must not be lost.
int open_data_port()
{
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
        Bytes h;
        if (fd >= 0 && header_on) {
            h = port_header_netpty(port_header_fields(S));
            if (send_all(fd, h.data(), h.size()) != 0) {
                close(fd);
                fd = -1;
            }
        }
        if (fd >= 0) {
            set_nonblocking(fd, true);
            data_fd = fd;
            ledger.connected((long long)h.size());
            peer_window_most = 0;
            return 0;
        }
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

// Device mode: the job under way (0: none yet), numbered from the start of
// the daemon, and when its first byte came.
JobLedger::Job device_job;
bool device_job_running = false;
// The job under way lost data with its connection, and the rest of it is
// not sent, only counted.
bool job_cut = false;
long long cut_bytes = 0;
// The job cut ended where the next writer came (the bound between them is
// not sure): the next job is cut from its start, so that no byte of the
// cut job's rest goes out with it.
bool cut_next = false;
// The last job's end was not sure: the first bytes after it may be its
// own, and the two jobs are whole only together on one connection.
bool bound_unsure = false;

DeviceReader reader;

// The job under way: the device's, or filter mode's one job.
JobLedger::Job running_job()
{
    if (device_mode)
        return device_job_running ? device_job : JobLedger::Job{};
    return JobLedger::Job{1, start_time};
}

// A notice's line of a job: its number and when it began.
std::string job_text(int message, const JobLedger::Job& job)
{
    return message_text(message, job.number, job.begun.c_str());
}

// The job under way, not yet on the connection, or the next one, is cut
// from its start: it began where the job before it may not have ended,
// and that job's connection ended.
void cut_unsure_start(const JobLedger::Job& job)
{
    if (!device_job_running) {
        cut_next = true;
        return;
    }
    trace("Job %lld began as the job before it ended: it is cut too\n", job.number);
    notify_lines({title_line(), job_text(msg::CATSjobrestcut, job)});
    job_cut = true;
    cut_bytes = 0;
    reader.hang_up_writer();
}

// The lines of a lost-connection notice that tell what was lost: the bytes
// the print server had not acknowledged, each ended job they belonged to
// (and how many jobs before them the ledger's bound left out); when the
// print server reset the connection, the jobs among the `unread` bytes
// before those that it may have taken in and not read, and the last job
// handed (certainly not printed whole after its close, perhaps not after a
// reset alone); and the job under way, cut.
std::vector<std::string> lost_jobs(long long unacked, long long unread, const JobLedger::Job* cut,
                                   bool reset_after_close, bool failed)
{
    std::vector<std::string> lines;
    if (unacked > 0)
        lines.push_back(unprinted_line(unacked));
    long long earlier = 0;
    std::vector<JobLedger::Job> ended = ledger.touched(unacked, &earlier);
    if (earlier > 0)
        lines.push_back(message_text(msg::CATSjobsearlier, earlier));
    for (const JobLedger::Job& j : ended)
        lines.push_back(job_text(msg::CATSjobnotwhole, j));
    const JobLedger::Job* last = ledger.last();
    if (!reset_after_close && !failed)
        last = nullptr;
    auto named = [&](const JobLedger::Job& j) {
        return (cut != nullptr && cut->number == j.number) ||
               std::any_of(ended.begin(), ended.end(), [&](const JobLedger::Job& e) { return e.number == j.number; });
    };
    if (last != nullptr) {
        long long before = 0;
        for (const JobLedger::Job& j : ledger.touched(unacked + unread, &before))
            if (!named(j) && j.number != last->number)
                lines.push_back(job_text(msg::CATSjobmaybenotwhole, j));
    }
    if (ended.empty() && cut == nullptr && last != nullptr)
        lines.push_back(job_text(reset_after_close ? msg::CATSjobnotwhole : msg::CATSjobmaybenotwhole, *last));
    if (cut != nullptr)
        lines.push_back(job_text(msg::CATSjobrestcut, *cut));
    return lines;
}

// Whether jobs ended before the cut one lie among the bytes the print
// server may hold unread: a reset would throw them away.
bool earlier_jobs_unread(long long unacked, const JobLedger::Job& cut)
{
    long long earlier = 0;
    for (const JobLedger::Job& j : ledger.touched(unacked + peer_window_most, &earlier))
        if (j.number != cut.number)
            return true;
    return false;
}

// Bytes of the job under way that netpty holds and has not sent.
long long held_bytes()
{
    return device_mode ? (long long)reader.held() : (long long)(pending_len - pending_off);
}

// The print server closed the connection (err 0) or it failed (err). A job
// whose bytes it may not all have taken is lost: bytes it had not
// acknowledged; the job under way (begun and not ended by its writer) when
// any of it went out on the connection, whatever is held at this instant
// (the rest of it must not go out on a new connection, where the print
// server would take it for a job of its own); and the last job handed to a
// print server that reset the connection within the grace after its close,
// whose last bytes it threw away. A close between jobs, with no reset
// after it (an idle print server's port time-out), only ends the
// connection: the next job opens a new one. Filter mode has one job and
// one connection: any end before the job's input ended loses it. In device
// mode a notice names every job the loss touched, the rest of the job
// under way is counted and not sent, and the next job opens a new
// connection.
void connection_ended(int err)
{
    long long closed_at = now_ms();
    note_peer_window();
    long long unacked = ledger.unacknowledged_job_bytes(unacknowledged_bytes(data_fd));
    JobLedger::Job job = running_job();
    bool on_connection = job.number > 0 && ledger.carries(job.number);
    trace("Data connection ended (%s): %lld bytes of jobs not acknowledged, %lld held\n",
          err ? strerror(err) : "closed", unacked, held_bytes());
    if (device_mode && bound_unsure && !on_connection) {
        bound_unsure = false;
        cut_unsure_start(job);
    }
    if (!device_mode)
        job_lost(data_fd, unacked);
    if (on_connection) {
        job_cut = true;
        cut_bytes = 0;
        // A writer still at it learns of the cut: its next write fails.
        if (device_mode)
            reader.hang_up_writer();
    }
    bool reset_after = false;
    if (err == 0 && unacked == 0 && !on_connection) {
        if (ledger.last() == nullptr || !reset_after_close(data_fd, closed_at, kCloseGraceMs)) {
            close_data();
            return;
        }
        trace("The print server reset the connection after its close\n");
        reset_after = true;
    } else if (err == 0 && on_connection && earlier_jobs_unread(unacked, job) &&
               reset_after_close(data_fd, closed_at, kCloseGraceMs)) {
        // Its close in the middle of a job is heard out as a close between
        // jobs is: a reset after it threw away what it held of the jobs
        // before.
        trace("The print server reset the connection after its close\n");
        reset_after = true;
    }
    close_at_once(data_fd);
    data_fd = -1;
    connection_lost_notice(lost_jobs(unacked, peer_window_most, on_connection ? &job : nullptr, reset_after, err != 0));
    if (err != 0 || reset_after)
        reopen_ir_channel(ir_fd, S, ConnectFlavour::Device, device_mode);
}

// Filter mode's job as the delivery loop sends it: each block read is sent
// unchanged, and accounted for.
class RawJob : public JobSource {
public:
    ssize_t next_piece(int fd) override
    {
        ssize_t n = read(fd, input_buf.data(), input_buf.size());
        if (n == 0)
            input_ended = true;
        if (n <= 0)
            return n;
        pending_len = (size_t)n;
        pending_off = 0;
        account((size_t)n);
        return n;
    }
    int gather(size_t off, struct iovec* iov, int) override
    {
        iov[0] = {input_buf.data() + off, pending_len - off};
        return 1;
    }
    void sent(size_t n) override
    {
        pending_off += n;
        ledger.handed(running_job(), (long long)n);
    }
};

// Filter mode: the job from the input through the delivery loop, done
// when the print server took all of it; our side is held open after the
// job as netsend holds it, so that a reset after the print server's close
// still reaches us.
[[noreturn]] void filter_job()
{
    RawJob job;
    Delivery d = deliver_job(data_fd, ir_fd, in_fd, S.host, job, kFilterClosingWait, kShutdownHoldMs);
    if (d.end == Delivery::InputFailed) {
        end_report();
        finish(kStatusNotPrinted);
    }
    if (d.end == Delivery::CutShort) {
        connection_ended(d.err);
        finish(kStatusNotPrinted);
    }
    if (!d.closing.taken)
        job_lost(data_fd, d.closing.unacknowledged);
    end_report();
    finish(0);
}

// Bytes of the device's data taken from the reader (sent, or not sent for
// a job cut short).
long long device_taken = 0;

// The device's writer is gone: the job is over (the reader's thread has
// set the modes back to raw for the next one already). What a job cut
// short did not send is told, and the next job has its own bounds in the
// log.
void device_job_end(const DeviceReader::Piece& p)
{
    if (p.modes_reset)
        trace("Device modes set back to raw\n");
    if (job_cut && cut_bytes > 0)
        notify_lines({title_line(), message_text(msg::CATSjobrestnotsent, device_job.number, cut_bytes)});
    if (device_job_running) {
        cut_next = job_cut && p.uncertain;
        bound_unsure = !job_cut && p.uncertain;
    }
    job_cut = false;
    cut_bytes = 0;
    if (data_fd >= 0) {
        ledger.ended(device_job.number);
        note_peer_window();
        ledger.acknowledged(unacknowledged_bytes(data_fd), peer_window_most);
    }
    if (device_job_running) {
        trace("Job %lld ended\n", device_job.number);
        notices_job_end();
    }
    device_job_running = false;
}

// Data of the device is to go out: a job begins with its first piece, and
// each new piece is accounted for.
void device_data(const DeviceReader::Piece& p)
{
    if (!device_job_running) {
        device_job_running = true;
        device_job.number++;
        device_job.begun = now_text();
        trace("Job %lld begun\n", device_job.number);
        if (cut_next) {
            // Its first bytes may be the rest of the job cut before it.
            cut_next = false;
            cut_unsure_start(device_job);
        }
    }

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
        ledger.handed(device_job, n);
        note_peer_window();
        bound_unsure = false;  // right behind the job before it
    }
    if (n < 0)
        return errno == EAGAIN || errno == EINTR ? 0 : -1;
    return (size_t)n == p.len ? 1 : 0;
}

// Blocks sent one after another without a wait between them: then the
// channels are looked at without waiting, so that a long stream into a
// fast connection still hears the print server.
constexpr int kSendsBetweenLooks = 16;
// A wait for room on the data connection is a wait for the print server:
// its progress starts the notices' wait again. Returns the wait's bound
// (-1: none).
int device_stall(bool full, Progress& taking, WaitNotices& stalled, long long& taken_seen)
{
    long long moved = device_taken - taken_seen;
    taken_seen = device_taken;
    return watch_stall(data_fd, full && data_fd >= 0, moved, taking, stalled, S.host);
}

// The device's data goes out as the reader gives it, sent first and waited
// for only when the connection is full; a wait watches the connections and
// either the reader or room on the data connection.
void device_loop()
{
    bool full = false;  // the data connection took the last send only in part
    int sends = 0;      // sends since the last wait
    Progress taking(0);
    WaitNotices stalled(msg::CATSprinterstalled);
    long long taken_seen = device_taken;
    for (;;) {
        check_signals();
        DeviceReader::Piece p = reader.next();
        if (p.end) {
            device_job_end(p);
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
                    connection_ended(errno);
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
        int bound = device_stall(full && p.len > 0, taking, stalled, taken_seen);
        SenderPoll ps = sender_poll_set(data_fd, ir_fd, reader.wake_fd(), p.len > 0, false);
        int r = wait_poll(ps.p, ps.count, ps.timeout(p.len > 0 && !full ? 0 : bound));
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
            PeerRead got = read_printer_side(data_fd, in_fd);
            if (got.side == PeerSide::Closed || got.side == PeerSide::Failed) {
                connection_ended(got.err);
                full = false;
                continue;
            }
        }
        if (ps.data >= 0 && (ps.p[ps.data].revents & (POLLOUT | POLLERR | POLLHUP)))
            full = false;
    }
}

// The device's name in /dev: a plain name, never one that leaves /dev.
std::string device_path()
{
    return "/dev/" + S.device;
}

// Makes the device's name a link to the slave side, exclusively and in one
// step (the name is never a file a writer could fill); ends the program
// when it cannot.
void link_device(const std::string& path, const std::string& slave)
{
    bool plain = !S.device.empty() && S.device.find('/') == std::string::npos && S.device[0] != '.';
    if (!plain || symlink(slave.c_str(), path.c_str()) != 0) {
        int err = plain ? errno : EINVAL;
        NLSPrint(msg::CATSnotcreatedevice, path.c_str());
        NLSPrint(err == EEXIST ? msg::CATSnopermission : msg::CATSdevfileexists);
        program_exit(-1);
    }
    set_device_link(path);
}

// The daemon ends on a signal: the log and the administrator's routes say
// why, and that the device went with it.
int device_signal_status(int sig)
{
    notify_own({title_line(), message_text(msg::CATSdeviceended, ("/dev/" + S.device).c_str(), sig,
                                           strsignal(sig))});
    end_report();
    return kStatusNotPrinted;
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

    install_sender_signals();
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
            connect_failed();
    } else {
        // The pseudo-terminal is opened first, so that the device's name
        // becomes its link at once, before any writer can find it.
        std::string path = device_path();
        int master = -1;
        std::string slave;
        if (open_pty_device(&master, &slave, c.debug) != 0) {
            if (c.debug)
                std::printf("Could not open pty exiting\n");
            program_exit(-1);
        }
        // Every writer's open is seen, the first one's too.
        if (reader.watch_opens(master) != 0)
            trace("The device's opens are not watched: %s\n", std::strerror(errno));
        link_device(path, slave);
        std::fflush(nullptr);
        if (!c.debug)
            become_daemon();
        setsid();
        in_fd = master;
        set_nonblocking(master, true);
        set_signal_status(device_signal_status);
        if (reader.start(master) != 0)
            program_exit(-1);
    }
    ir_fd = connect_printer(S.host, S.ir_port, ConnectMode::NoRetry, ConnectFlavour::Device, device_mode);
    if (device_mode)
        device_loop();
    else
        filter_job();
}
