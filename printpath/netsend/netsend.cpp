// netsend: sends one print job to a port of a Halvern print server over TCP,
// framed in NPA job packets behind a port header; watches the print
// server's intervention-required channel, turns conditions and printer
// responses into notices, and registers the job with the Corvane server.
// The job is done when the print server has taken all of it: a connection
// that ends before (closed, reset or failed) loses the job, and netsend
// ends with the status the spooler tries again.
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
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
#include "printpath/common/notice.h"
#include "printpath/common/privilege.h"
#include "printpath/common/program.h"
#include "printpath/common/sender.h"
#include "printpath/common/settings.h"
#include "printpath/common/wire.h"
#include "printpath/netsend/tracking.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/server_host_file.h"
#include "runtime/system_files.h"

using namespace printpath;

namespace {

// Job data read at once: whole NPA data packets, so the framing is the same
// as reading one packet's worth at a time.
constexpr size_t kReadBatch = 128 * kNpaDataMax;

struct Settings : SenderOptions {
    Settings()
    {
        user = " ";
        port = 1;
    }
    std::string mail_host;
    std::string server;
    bool server_given = false;
};

Settings S;
int in_fd = 0;
int data_fd = -1;
int ir_fd = -1;
unsigned job_id = 0;
uint32_t server_addr_be = 0;
TrackedPrinter printer;

// The job as the delivery loop sends it: the data of each read framed in
// packets (in place, around the read buffer), and at the end the trailer
// (end of data and end of job), which carries the job id.
class FramedJob : public JobSource {
public:
    ssize_t next_piece(int fd) override;
    int gather(size_t off, struct iovec* iov, int max) override;

private:
    std::vector<uint8_t> input_buf_ = std::vector<uint8_t>(kReadBatch);
    NpaDataFrames frames_;
    Bytes trailer_;
    bool trailer_given_ = false;
};

std::string queue_title()
{
    char* t = NLSFormat(msg::CATSmsgfromqueue2, now_text().c_str());
    std::string s = t ? t : "";
    NLSFree(t);
    return s;
}

// A notice, the end report and the end with status.
[[noreturn]] void fail_notice(std::vector<NoticeText> lines, int status = -1)
{
    notify_lines(std::move(lines));
    end_report();
    program_exit(status);
}

// The print server did not take the job: a notice, and the status the
// spooler tries again.
[[noreturn]] void not_printed(std::vector<NoticeText> lines)
{
    fail_notice(std::move(lines), kStatusNotPrinted);
}

void parse_options(int argc, char** argv)
{
    NoticeConfig& c = notice_config();
    int opt;
    while ((opt = getopt(argc, argv, "xdu:a:c:n:p:f:m:w:l:rs:j:h:M:DW:S:")) != -1) {
        switch (opt) {
        case 'd':
            c.debug = true;
            break;
        case 'c':
            S.mail_host = cut(optarg, 1023);
            break;
        case 'S':
            S.server = cut(optarg, 254);
            S.server_given = true;
            break;
        default:
            if (!sender_option(opt, optarg, S))
                program_exit(-1);
        }
    }
    sender_host(argc, argv, S);
    if (S.user == " ") {
        NLSPrint(msg::CATSuserspec);
        program_exit(-1);
    }
    sender_notice_settings(S);
    in_fd = open_job_input(S);
}

// The refusal of the last file the rule for system files refused, as the
// text of a notice; standard error (the spooler's log) has it too.
std::string refusal_text()
{
    static std::string said;
    said.clear();
    SetMessageSink([](const char* text, int, const char*, const char*) { said += text; });
    ShowPathRefused(MESSAGE_ERROR, "Refused");
    SetMessageSink(nullptr);
    std::fputs(said.c_str(), stderr);
    return said;
}

// Why the job goes on without the Corvane server when the server host
// file names none; said on standard error at once, in a notice once the
// log is open.
std::string no_server_said;

// The server the server host file names; this host without the file.
// A file that names none or cannot be read leaves the server empty: the
// job prints untracked, and standard error and a notice say why.
std::string server_from_file()
{
    std::string host;
    ServerHostFile how = ReadServerHostFile(host);
    switch (how) {
    case ServerHostFile::Found:
        return cut(host.c_str(), 254);
    case ServerHostFile::NoFile:
        return "127.0.0.1";
    case ServerHostFile::NoServer:
    case ServerHostFile::Failed: {
        no_server_said = ServerHostFileFault(how);
        std::fputs(no_server_said.c_str(), stderr);
        return "";
    }
    case ServerHostFile::Refused:
        break;
    }
    fail_notice({title_line(), refusal_text()});
}

// The tracking server: "-S", else the server host file, else this host;
// none (empty) when the file names none.
void choose_server()
{
    if (!S.server_given)
        S.server = server_from_file();
    if (S.server.empty())
        return;
    std::string dotted = dotted_address(S.server);
    if (dotted.empty())
        fail_notice({title_line(), NLSString(msg::CATSunknownhost),
                     NLSString(msg::CATScantfindhostname)});
    S.server = dotted;
    struct in_addr a;
    inet_aton(dotted.c_str(), &a);
    server_addr_be = a.s_addr;
}

// The job goes on without the Corvane server: the user hears that no
// end-of-job notification will come. The server is named by the dotted
// address netsend resolved it to, its own text.
void untracked_notice()
{
    notify_lines({NLSString(msg::CATScantconnect), NLSString(msg::CATScantconnect),
                  std::string(S.server), "\n\n", NLSString(msg::CATSprintanyway)});
}

// netsend's own error: a notice (not filed under the printer's responses)
// with the system's text for it, and the status the spooler tries again.
[[noreturn]] void send_error(int err)
{
    notify_own({queue_title(), message_text(msg::CATSsenderror, strerror(err))});
    end_report();
    program_exit(kStatusNotPrinted);
}

void open_data_port()
{
    data_fd = connect_printer(S.host, S.data_port, ConnectMode::Retry, ConnectFlavour::JobSender, false);
    if (data_fd < 0)
        connect_failed();
    Bytes h = port_header_netsend(port_header_fields(S), server_addr_be);
    if (send_all(data_fd, h.data(), h.size()) != 0)
        send_error(errno);
    set_nonblocking(data_fd, true);
}

// Writes a packet of the job's start on the data connection; any failure
// ends the program with a notice.
void write_start_packet(const Bytes& b)
{
    size_t off = 0;
    while (off < b.size()) {
        struct pollfd p = {data_fd, POLLOUT, 0};
        int r = wait_poll(&p, 1, -1);
        if (r < 0 && errno == EINTR) {
            check_signals();
            continue;
        }
        if (r < 0)
            send_error(errno);
        ssize_t n = send(data_fd, b.data() + off, b.size() - off, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            check_signals();
            continue;
        }
        if (n < 0)
            send_error(errno);
        off += (size_t)n;
    }
}

// End of data and end of job.
Bytes job_trailer()
{
    Bytes t = npa_end_of_data();
    Bytes e = npa_end_of_job(job_id);
    t.insert(t.end(), e.begin(), e.end());
    return t;
}

// Start job, its reply with the job id, name job, and the job's
// registration. A print server that refuses the job, or answers with
// anything but a start-job reply, ends the program with a notice: the job
// was not printed.
void start_job()
{
    write_start_packet(npa_start_job());
    uint8_t reply[kNpaStartReplySize];
    StartReply verdict = read_start_reply(data_fd, reply, kStartReplyWait);
    if (verdict == StartReply::Refused)
        not_printed({queue_title(), NLSString(msg::RESReject1)});
    if (verdict != StartReply::Accepted)
        not_printed({queue_title(), NLSString(msg::CATSnoresponse), NLSString(msg::CATSadapter)});
    job_id = npa_start_reply_job_id(reply);
    trace("Job id %u\n", job_id);
    write_start_packet(npa_name_job(job_id, S.server, S.user, S.job, S.printer));
    tracking_register_job(printer, job_id, S.user, S.job, S.printer);
}

ssize_t FramedJob::next_piece(int fd)
{
    if (input_ended) {
        if (trailer_given_)
            return 0;
        trailer_given_ = true;
        trailer_ = job_trailer();
        return (ssize_t)trailer_.size();
    }
    ssize_t n = read(fd, input_buf_.data(), input_buf_.size());
    if (n < 0)
        return -1;
    if (n == 0) {
        input_ended = true;
        return next_piece(fd);
    }
    frames_ = NpaDataFrames(input_buf_.data(), (size_t)n);
    return (ssize_t)frames_.size();
}

int FramedJob::gather(size_t off, struct iovec* iov, int max)
{
    if (!trailer_given_)
        return frames_.gather(off, iov, max);
    iov[0] = {trailer_.data() + off, trailer_.size() - off};
    return 1;
}

// Sends the job through the delivery loop. It is done when the print
// server took all of it; a connection that ends before, or a closing in
// which the print server did not take it all, loses it.
[[noreturn]] void send_job()
{
    FramedJob job;
    Delivery d = deliver_job(data_fd, ir_fd, in_fd, S.host, job, kSendClosingWait, kShutdownHoldMs);
    if (d.end == Delivery::InputFailed)
        send_error(d.err);
    tracking_unregister();
    if (d.end == Delivery::CutShort) {
        trace("Data connection ended in the middle of the job (%s)\n", d.err ? strerror(d.err) : "closed");
        job_lost(data_fd, unacknowledged_bytes(data_fd));
    }
    if (!d.closing.taken)
        job_lost(data_fd, d.closing.unacknowledged);
    end_report();
    close(data_fd);
    if (ir_fd >= 0)
        close(ir_fd);
    program_exit(0);
}

}  // namespace

int main(int argc, char** argv)
{
    privilege_init();
    NLSOpenCatalog(1);
    parse_options(argc, argv);
    choose_server();

    if (!S.server.empty() && !tracking_register(S.server))
        untracked_notice();

    install_sender_signals();
    open_log();
    if (!no_server_said.empty())
        notify_lines({NLSString(msg::CATScantconnect), no_server_said, "\n", NLSString(msg::CATSprintanyway)});

    if (S.port == 0)
        S.port = 1;
    if (S.ir_port < 0)
        S.ir_port = S.port == 1 ? 9200 : 9200 + S.port;
    struct in_addr a;
    if (resolve_host(S.host, &a) != 0)
        not_printed({title_line(), NLSString(msg::CATSnofindadapter),
                     NLSString(msg::CATSnotfindadapter), OutsideText(S.host), "\n"});
    std::memcpy(printer.ip, &a.s_addr, 4);
    printer.port = S.port;
    printer.host = S.host;
    if (tracking_registered() && !tracking_check_printer(printer))
        untracked_notice();

    require_notice_user(S.user);
    if (!S.mail_host.empty()) {
        S.user = S.user.substr(0, S.user.find('@')) + "@" + S.mail_host;
        notice_config().user = S.user;
    }

    open_data_port();
    ir_fd = connect_printer(S.host, S.ir_port, ConnectMode::NoRetry, ConnectFlavour::JobSender, false);
    pause_seconds(2);
    start_job();
    send_job();
}
