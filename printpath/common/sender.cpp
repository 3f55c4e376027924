// Options, signals and wait-loop pieces shared by netsend and netpty.
#include "printpath/common/sender.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "printpath/common/delivery.h"
#include "printpath/common/job_log.h"
#include "printpath/common/mailer.h"
#include "printpath/common/notice.h"
#include "printpath/common/program.h"
#include "printpath/common/settings.h"
#include "runtime/caller_file.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/visible.h"

namespace printpath {

std::string cut(const char* s, size_t max)
{
    // Between two characters of the locale: never half a letter.
    return CutToCharacters(s ? s : "", max);
}

// Options that shape notices (debug, echo, the mail and write routing) go into the shared
// notice_config(); the rest fill s. Known options return true, and unknown ones return false so
// the caller can handle them.
bool sender_option(int opt, const char* arg, SenderOptions& s)
{
    NoticeConfig& c = notice_config();
    switch (opt) {
    case 'x': case 'D':
        c.debug = true;
        break;
    case 'u': case 'M':
        s.user = cut(arg, 254);
        break;
    case 'a':
        s.admin = cut(arg, 254);
        break;
    case 'n':
        s.printer = cut(arg, 254);
        break;
    case 'p':
        // A leading 'i' sets the intervention-required port and a leading 'l' the data port;
        // otherwise the whole argument is the port. For example, "i9101" gives ir_port 9101 and
        // "2" gives port 2, and text with no leading digits gives 0.
        if (arg[0] == 'i')
            s.ir_port = (int)std::strtol(arg + 1, nullptr, 10);
        else if (arg[0] == 'l')
            s.data_port = (int)std::strtol(arg + 1, nullptr, 10);
        else
            s.port = (int)std::strtol(arg, nullptr, 10);
        break;
    case 'f':
        s.file = arg;
        break;
    case 'm':
        if (parse_routing(arg, &c.mail_mask) != 0)
            program_exit(-1);
        break;
    case 'w':
        if (parse_routing(arg, &c.write_mask) != 0)
            program_exit(-1);
        break;
    case 'l':
        s.log = arg;
        break;
    case 'r':
        c.echo = true;
        break;
    case 's':
        s.submitter = cut(arg, 254);
        break;
    case 'j':
        s.job = cut(arg, 254);
        break;
    case 'h':
        s.host = cut(arg, 127);
        break;
    // "-W" is accepted and has no effect, so a caller passing it is not rejected.
    case 'W':
        break;
    default:
        return false;
    }
    return true;
}

void sender_host(int argc, char** argv, SenderOptions& s)
{
    // A host from "-h" wins, and the operands are then not looked at.
    if (!s.host.empty())
        return;
    // Exactly one operand must follow the options (optind as getopt left it), and it must not be
    // empty. For example, "netsend -u bob host1" leaves one operand.
    if (argc - optind != 1 || argv[optind][0] == '\0') {
        NLSPrint(msg::CATSoneparameter);
        program_exit(-1);
    }
    s.host = cut(argv[optind], 127);
}

int open_job_input(const SenderOptions& s)
{
    // Without "-f" the job comes from descriptor 0.
    if (s.file.empty())
        return 0;
    // Opened with the rights of the user who named it: a regular file only.
    UniqueFd fd;
    switch (OpenCallerFile(s.file, O_RDONLY, 0, fd)) {
    case SYSTEM_FILE_OK:
        break;
    case SYSTEM_FILE_REFUSED:
        ShowPathRefused(MESSAGE_ERROR, "Refused");
        program_exit(1);
    default:
        perror(s.file.c_str());
        program_exit(1);
    }
    // release() hands the descriptor to the caller, so UniqueFd does not close it on return.
    return fd.release();
}

void sender_notice_settings(const SenderOptions& s)
{
    // Copies the values as they are now, so this belongs after all options are parsed.
    NoticeConfig& c = notice_config();
    c.user = s.user;
    c.admin = s.admin;
    c.printer_name = s.printer;
    c.printer_host = s.host;
    c.log_path = s.log;
}

void require_notice_user(const std::string& user)
{
    const NoticeConfig& c = notice_config();
    // A user is needed only when the write or mail mask holds one of the two user routes. For
    // example, mail routed to the user with no "-u" ends the program with -1.
    if (((c.write_mask | c.mail_mask) & (ROUTE_IR_USER | ROUTE_RESPONSE_USER)) && user.empty()) {
        NLSPrint(msg::CATSuserspec);
        program_exit(-1);
    }
}

namespace {

// A job a signal stopped: a line in the log and on standard error, which
// says whether the print server had acknowledged all of it.
int not_printed_status(int sig)
{
    // The message differs by whether the print server had acknowledged the whole job when the
    // signal came.
    int said = job_acknowledged_whole() ? msg::CATSjobstoppedtaken : msg::CATSjobstopped;
    std::string line = message_text(said, sig, strsignal(sig));
    log_line(line);
    // Standard error gets its own copy only while a job log is open.
    if (job_log_is_open()) {
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
    return kStatusNotPrinted;
}

}  // namespace

void install_sender_signals()
{
    // The zero ends the list for install_signal_handlers.
    static const int handled[] = {SIGALRM, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP,
                                  SIGUSR1, SIGUSR2, SIGPIPE, 0};
    // The status function is set before the handlers go in, so any handled signal already finds
    // it.
    set_signal_status(not_printed_status);
    install_signal_handlers(handled);
}

PortHeaderFields port_header_fields(const SenderOptions& s)
{
    PortHeaderFields f;
    f.port = s.port;
    // The header's host field is the submitting host from "-s", not the print server's host.
    f.host = s.submitter;
    f.job = s.job;
    f.user = s.user;
    f.printer = s.printer;
    return f;
}

bool SenderPoll::readable(int index) const
{
    // An index of -1 (not watched) is never readable. A hang-up or error counts, so the caller's
    // read meets the end or the error.
    return index >= 0 && (p[index].revents & (POLLIN | POLLHUP | POLLERR));
}

int SenderPoll::timeout(int own) const
{
    if (mail_wait < 0)
        return own;
    // The smaller non-negative time wins. For example, own 5000 and mail_wait 1200 give 1200, and
    // own -1 (none) with mail_wait 300 gives 300.
    return own < 0 || mail_wait < own ? mail_wait : own;
}

SenderPoll sender_poll_set(int data_fd, int ir_fd, int in_fd, bool have_pending, bool input_done)
{
    // Mailers are served first, so the wake descriptor and wait read below match their current
    // state.
    serve_mailers();
    SenderPoll ps;
    if (data_fd >= 0) {
        ps.data = ps.count;
        // POLLOUT is asked only while bytes are pending; otherwise a writable socket would end
        // every wait at once.
        ps.p[ps.count++] = {data_fd, (short)(POLLIN | (have_pending ? POLLOUT : 0)), 0};
        // The intervention-required channel is watched only alongside an open data connection,
        // which keeps the set within its four entries.
        if (ir_fd >= 0) {
            ps.ir = ps.count;
            ps.p[ps.count++] = {ir_fd, POLLIN, 0};
        }
    }
    // Input is read only when nothing waits to go out, so at most one batch is held at a time.
    if (!have_pending && !input_done) {
        ps.input = ps.count;
        ps.p[ps.count++] = {in_fd, POLLIN, 0};
    }
    if (mailer_wake_fd() >= 0) {
        ps.mail = ps.count;
        ps.p[ps.count++] = {mailer_wake_fd(), POLLIN, 0};
        ps.mail_wait = mailer_wait_ms();
    }
    return ps;
}

void serve_ir_channel(const SenderPoll& ps, int& ir_fd, const std::string& printer_host)
{
    if (!ps.readable(ps.ir))
        return;
    // A non-zero result closes the channel, and -1 keeps it out of the next poll set.
    if (handle_ir_message(ir_fd, printer_host) != 0) {
        close(ir_fd);
        ir_fd = -1;
    }
}

void connect_failed()
{
    // errno is saved before any call that could change it.
    int err = errno;
    // An unreachable network was told already, naming the print server.
    if (err != ENETUNREACH)
        notify_own({title_line(), message_text(msg::CATSsenderror, strerror(err))});
    end_report();
    program_exit(kStatusNotPrinted);
}

void reopen_ir_channel(int& ir_fd, const SenderOptions& s, ConnectFlavour flavour, bool device_mode)
{
    // The old channel is closed first so its descriptor is not left open when replaced.
    if (ir_fd >= 0)
        close(ir_fd);
    ir_fd = connect_printer(s.host, s.ir_port, ConnectMode::NoRetry, flavour, device_mode);
}

}  // namespace printpath
