// Routing and delivery of notices: the log, the end report, terminals, the
// console and mail.
#include "printpath/common/notice.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include "printpath/common/job_log.h"
#include "printpath/common/mailer.h"
#include "printpath/common/notice_bound.h"
#include "printpath/common/privilege.h"
#include "printpath/common/program.h"
#include "printpath/common/report.h"
#include "printpath/common/settings.h"
#include "printpath/common/visible.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/visible.h"

namespace printpath {

namespace {

// The bytes of one text of a notice a terminal or the console shows.
constexpr size_t kConsolePieceKeep = 1023;

// Null unless open_log found responses routed to a terminal or mail; end_report sends what it
// gathered and resets it, so responses reach only the log while it is null.
std::unique_ptr<ResponseReport> report;
// Of a job's notices and trace lines: the text for the log (or, for trace
// lines without one, standard error), and the notices sent on.
NoticeBound text_bound(kLogNoticeKeep);
// Each notice sent counts 1 against this bound (dispatch_message takes 1 per notice), whereas
// text_bound counts bytes of log text.
NoticeBound send_bound(kNoticeSends);
// The bytes of a character that the last response left incomplete.
std::string response_tail;

// Writes all of data, waiting at most a few seconds for a terminal that
// does not take it (a stopped terminal must not hold the job).
void write_all(int fd, const std::string& data)
{
    size_t off = 0;
    while (off < data.size()) {
        ssize_t n = write(fd, data.data() + off, data.size() - off);
        if (n > 0) {
            off += (size_t)n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Each stall waits up to 5000 ms for the descriptor to take data; a poll that times out or
        // fails, a zero write, or any other error ends the write with the rest dropped.
        if (n < 0 && errno == EAGAIN) {
            struct pollfd p = {fd, POLLOUT, 0};
            if (poll(&p, 1, 5000) > 0)
                continue;
        }
        return;
    }
}

// "" when uname fails; notify_address then treats any host as another machine and mails.
std::string node_name()
{
    struct utsname u;
    if (uname(&u) != 0)
        return "";
    return u.nodename;
}

// A terminal line from the login records: a path below /dev, never leaving it.
bool tty_line_ok(const std::string& path)
{
    // "/dev/" alone fails the size test; "/dev/../etc/x" fails on "..", and "//" is refused too.
    if (path.compare(0, 5, "/dev/") != 0 || path.size() <= 5)
        return false;
    return path.find("..") == std::string::npos && path.find("//") == std::string::npos;
}

// Takes one or both of two letters, in either order, from the front of p:
// bit 1 for the first letter, bit 2 for the second; 0 when neither is there.
int take_pair(const char*& p, char first, char second)
{
    // Example: for 'i','l', "il" and "li" give 3 with p moved by two; "ii" gives 1 and leaves p on
    // the second 'i', which parse_routing then rejects as an unknown user letter.
    if (*p != first && *p != second)
        return 0;
    int bits = *p == first ? 1 : 2;
    char other = *p == first ? second : first;
    p++;
    if (*p == other) {
        bits |= other == first ? 1 : 2;
        p++;
    }
    return bits;
}

// Typed as a response so dispatch_message sends it to the log and the report, past the notice
// bounds.
void dispatch_response(const std::string& bytes)
{
    Notice n;
    n.type = NOTICE_RESPONSE;
    n.lines.push_back(NoticeText::lines(OutsideText(bytes)));
    dispatch_message(n);
}

// A character left incomplete when the job ends shows as the bytes it is.
void end_response()
{
    // The tail is flushed and cleared here so its bytes are not lost or prefixed to the next job's
    // first response.
    if (!response_tail.empty())
        dispatch_response(response_tail);
    response_tail.clear();
}

}  // namespace

void notify_lines(std::vector<NoticeText> lines)
{
    Notice n;
    n.lines = std::move(lines);
    dispatch_message(n);
}

// own makes job_log_notice leave out the printer-responses heading.
void notify_own(std::vector<NoticeText> lines)
{
    Notice n;
    n.lines = std::move(lines);
    n.own = true;
    dispatch_message(n);
}

NoticeConfig& notice_config()
{
    // Built once on first call from the settings defaults; callers get a reference and may change
    // it, as connection_lost_notice does.
    static NoticeConfig config = [] {
        NoticeConfig c;
        c.utmp_path = kUtmpPath;
        c.console_path = kConsolePath;
        c.sendmail_path = kSendmailPath;
        return c;
    }();
    return config;
}

// Bits are ORed into *mask and never cleared, so repeated options add up. Example "lua": kinds 2,
// who 3, giving ROUTE_RESPONSE_USER and ROUTE_RESPONSE_ADMIN. "i" alone fails with no user type;
// "iux" fails naming "x" as extra.
int parse_routing(const char* arg, int* mask)
{
    const char* p = arg;
    int kinds = take_pair(p, 'i', 'l');
    if (kinds == 0) {
        NLSPrint(msg::CATSunknownmsg, ShownChar(*p));
        return -1;
    }
    if (*p == '\0') {
        NLSPrint(msg::CATSnousertype);
        return -1;
    }
    int who = take_pair(p, 'u', 'a');
    if (who == 0) {
        NLSPrint(msg::CATSunknownuser, ShownChar(*p));
        return -1;
    }
    if (*p != '\0') {
        NLSPrint(msg::CATSextrachar, OutsideText(arg).terminal(), OutsideText(p).terminal());
        return -1;
    }
    if ((kinds & 1) && (who & 1))
        *mask |= ROUTE_IR_USER;
    if ((kinds & 1) && (who & 2))
        *mask |= ROUTE_IR_ADMIN;
    if ((kinds & 2) && (who & 1))
        *mask |= ROUTE_RESPONSE_USER;
    if ((kinds & 2) && (who & 2))
        *mask |= ROUTE_RESPONSE_ADMIN;
    return 0;
}

// ctime_r's text ends with a line end, stripped here; "" when ctime_r fails.
std::string now_text()
{
    time_t t = time(nullptr);
    char buf[64];
    std::string s = ctime_r(&t, buf) ? buf : "";
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

std::string title_line()
{
    const NoticeConfig& c = notice_config();
    // With a printer name the queue form is used, which also names the printer as one shown line.
    char* t = c.printer_name.empty()
                  ? NLSFormat(msg::CATSmsgfromprinter, now_text().c_str())
                  : NLSFormat(msg::CATSmsgfromqueue, OutsideText(c.printer_name).logLine(),
                              now_text().c_str());
    std::string s = t ? t : "";
    NLSFree(t);
    return s;
}

// The report is made before the log is tried, so responses still reach terminals and mail when the
// log cannot be opened.
void open_log()
{
    const NoticeConfig& c = notice_config();
    int responses = ROUTE_RESPONSE_USER | ROUTE_RESPONSE_ADMIN;
    if ((c.write_mask | c.mail_mask) & responses) {
        report = std::make_unique<ResponseReport>(
            std::vector<NoticeText>{title_line(), NLSString(msg::CATSprinterresp)}, kReportKeep);
    }
    if (c.log_path.empty() || !job_log_open(c.log_path))
        return;
    job_log_text("--- " + now_text() + " ---\n");
    for (const char* name : {"printer", "user", "title", "request_id"}) {
        const char* v = getenv(name);
        if (v == nullptr)
            continue;
        char line[64];
        // Pads the name to 11 columns before the colon, e.g. "user       :".
        std::snprintf(line, sizeof line, "%-11s:", name);
        // The spooler's values come from the job's submitter: one line each.
        job_log_text(std::string(line) + OutsideText(v).logLine().str() + "\n");
    }
}

// Text past 2047 bytes is cut. Trace lines share text_bound with logged notices, so together they
// count against one byte bound; once it refuses, the line is only counted for tell_held_notices.
void trace(const char* format, ...)
{
    if (!notice_config().debug)
        return;
    char buf[2048];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (!text_bound.take(std::strlen(buf)))
        return;
    if (job_log_is_open()) {
        job_log_text(buf);
    } else {
        std::string v = visible(buf);
        std::fputs(v.c_str(), stderr);
    }
}

// Unlike trace, not bounded and written even without debug.
void log_line(const std::string& text)
{
    if (job_log_is_open()) {
        job_log_text(text);
    } else {
        std::fputs(visible(text).c_str(), stderr);
        std::fflush(stderr);
    }
}

namespace {

// Writes a notice of intervention required on standard error ("-r"), and
// on the terminals and in the mail its routing names.
void send_notice(const Notice& notice)
{
    // A new Reached per notice means a user and admin with the same address get it once, and a
    // terminal failure that already mailed the address keeps the mail_mask send below from mailing
    // again.
    const NoticeConfig& c = notice_config();
    if (c.echo) {
        std::fputs(shown_notice(notice.lines).c_str(), stderr);
        std::fflush(stderr);
    }
    Reached reached;
    if (c.write_mask & ROUTE_IR_USER)
        notify_address(c.user, notice, reached);
    if (c.write_mask & ROUTE_IR_ADMIN)
        notify_address(c.admin, notice, reached);
    if (c.mail_mask & ROUTE_IR_USER)
        send_mail(c.user, notice, reached);
    if (c.mail_mask & ROUTE_IR_ADMIN)
        send_mail(c.admin, notice, reached);
}

// Checked before send_bound is charged, so notices count only when something would send them.
bool sends_notices()
{
    const NoticeConfig& c = notice_config();
    return c.echo || ((c.write_mask | c.mail_mask) & (ROUTE_IR_USER | ROUTE_IR_ADMIN));
}

// What the bounds held back of the job's notices: told in the log (or on
// standard error, where its trace lines went) as a count and the last
// notice; and the last notice sent, with the count.
void tell_held_notices()
{
    unsigned long long held = text_bound.held();
    const std::vector<NoticeText>& last = text_bound.last_held();
    // The last held notice is written in full, so the count leaves it out. Example: 5 held with a
    // last one gives "4 more notices ..." and then that notice.
    unsigned long long more = held - (last.empty() ? 0 : 1);
    char line[128];
    std::snprintf(line, sizeof line, "%llu more notices and trace lines arrived and are not shown.\n",
                  more);
    if (job_log_is_open()) {
        if (more > 0)
            job_log_text(line);
        if (!last.empty())
            job_log_notice(last);
    } else if (more > 0 && notice_config().debug) {
        std::fputs(line, stderr);
    }
    held = send_bound.held();
    if (held == 0)
        return;
    Notice n;
    n.lines = send_bound.last_held();
    // Example: 3 held sends the last one with "2 more notices of this job were not sent before
    // this one."; 1 held sends it alone.
    if (held > 1) {
        std::snprintf(line, sizeof line, "\n%llu more notices of this job were not sent before this one.\n",
                      held - 1);
        n.lines.push_back(line);
    }
    send_notice(n);
}

}  // namespace

void dispatch_message(const Notice& notice)
{
    // Responses skip both notice bounds: job_log_response bounds their bytes itself and the report
    // has its own keep.
    if (notice.type == NOTICE_RESPONSE) {
        // A printer's responses: outside text, every piece of them.
        for (const auto& l : notice.lines) {
            OutsideText response(l.bytes());
            job_log_response(response);
            if (report)
                report->add(response);
        }
        return;
    }
    // The short-circuit leaves text_bound uncharged while no log is open.
    if (job_log_is_open() &&
        text_bound.take_notice(job_log_notice_size(notice.lines), notice.lines))
        job_log_notice(notice.lines, !notice.own);
    if (sends_notices() && send_bound.take_notice(1, notice.lines))
        send_notice(notice);
}

void notices_job_end()
{
    // The incomplete tail is flushed first so it enters the log before the closing line; held
    // counts are read before restart clears them.
    end_response();
    tell_held_notices();
    serve_mailers();
    text_bound.restart();
    send_bound.restart();
    // Last, so the responses' closing line follows any held notices written above.
    job_log_job_end();
}

void end_report()
{
    const NoticeConfig& c = notice_config();
    notices_job_end();
    // The log is closed before the report goes out, so delivery of the report is not logged as
    // part of the job.
    job_log_close();
    if (report && report->has_responses()) {
        Notice n;
        n.type = NOTICE_RESPONSE;
        n.lines = report->lines();
        Reached reached;
        if (c.write_mask & ROUTE_RESPONSE_USER)
            notify_address(c.user, n, reached);
        if (c.write_mask & ROUTE_RESPONSE_ADMIN)
            notify_address(c.admin, n, reached);
        if (c.mail_mask & ROUTE_RESPONSE_USER)
            send_mail(c.user, n, reached);
        if (c.mail_mask & ROUTE_RESPONSE_ADMIN)
            send_mail(c.admin, n, reached);
    }
    report.reset();
}

bool Reached::first(const std::string& place)
{
    // True only the first time a place is named within this Reached.
    return places_.insert(place).second;
}

void notify_address(const std::string& address, const Notice& notice, Reached& reached)
{
    if (address.empty()) {
        if (reached.first("console"))
            write_tty(notice_config().console_path, notice);
        return;
    }
    size_t at = address.find('@');
    std::string login = address.substr(0, at);
    if (at != std::string::npos) {
        std::string host = address.substr(at + 1);
        std::string self = node_name();
        // Example: "ann@otherhost" is mailed; "ann@" plus this node's own name goes to ann's
        // terminal, with mail only if that fails.
        if (self.empty() || host != self) {
            send_mail(address, notice, reached);
            return;
        }
    }
    // The place key is the login, so "ann" and "ann@<this node>" reach one terminal once.
    if (!reached.first("terminal:" + login))
        return;
    if (write_user_tty(login, notice) != 0)
        send_mail(address, notice, reached);
}

bool mail_address_ok(const std::string& address)
{
    // The address becomes a mailer argument, so it may not start with '-'; '.' and '@' are refused
    // at the start too.
    if (address.empty() || address[0] == '-' || address[0] == '.' || address[0] == '@')
        return false;
    size_t at = address.find('@');
    // Refuses "a@" and "a@b@c"; at most one '@' with something after it.
    if (at != std::string::npos && (at + 1 >= address.size() || address.find('@', at + 1) != std::string::npos))
        return false;
    for (size_t i = 0; i < address.size(); i++) {
        unsigned char c = (unsigned char)address[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-' || c == '_' || (c == '+' && i < at) || c == '@';
        if (!ok)
            return false;
    }
    // The domain may not begin with '-' or '.', e.g. "a@.host" fails.
    if (at != std::string::npos && (address[at + 1] == '-' || address[at + 1] == '.'))
        return false;
    return true;
}

void send_mail(const std::string& address, const Notice& notice, Reached& reached)
{
    const NoticeConfig& c = notice_config();
    // Shares the "console" place with notify_address, so an empty user and admin write the console
    // once.
    if (address.empty()) {
        trace("Mail to \n");
        if (reached.first("console"))
            write_tty(c.console_path, notice);
        return;
    }
    // Marked before the check, so a refused address is tried and traced once per notice.
    if (!reached.first("mail:" + address))
        return;
    ShownForm shown_address = OutsideText(address).logLine();
    trace("Mail to %s\n", shown_address.c_str());
    if (!mail_address_ok(address)) {
        trace("Mail address refused: %s\n", shown_address.c_str());
        return;
    }
    // The subject is the notice's first line; a header ends at its line end.
    std::string subject = notice.lines.empty() ? "" : shown_notice({notice.lines[0]});
    // Only the first line of the first piece becomes the subject, since a header ends at its line
    // end.
    subject = subject.substr(0, subject.find('\n'));
    std::string text = mail_header("subject", subject);
    if (!c.printer_name.empty())
        text += mail_header("from", OutsideText(c.printer_name).logLine().str());
    std::string body = shown_notice(notice.lines) + "\n";
    // The empty line separates headers from body; MIME headers appear only for a body with 8-bit
    // bytes.
    text += mail_body_headers(body) + "\n" + body;
    if (start_mailer(c.sendmail_path, address, text) != 0)
        trace("Mailer not started for %s\n", shown_address.c_str());
}

std::string find_user_tty(const std::string& login, const std::string& utmp_path)
{
    static_assert(sizeof(struct utmp) == 384, "login record of 384 bytes");
    int fd = open(utmp_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    std::string line;
    // The first record of the login on a line other than "console" wins at once. After a "console"
    // record, another "console" one ends the scan keeping it; a line sorting before "console"
    // replaces it and the next matching record ends the scan; a line sorting after it is passed
    // over.
    enum { None, Console, Replaced } state = None;
    struct utmp rec;
    while (read(fd, &rec, sizeof rec) == (ssize_t)sizeof rec) {
        std::string user(rec.ut_user, strnlen(rec.ut_user, sizeof rec.ut_user));
        if (user != login)
            continue;
        std::string l(rec.ut_line, strnlen(rec.ut_line, sizeof rec.ut_line));
        if (state == None) {
            line = l;
            if (l != "console")
                break;
            state = Console;
        } else if (state == Console) {
            if (l == "console")
                break;
            if (l < "console") {
                line = l;
                state = Replaced;
            }
        } else {
            break;
        }
    }
    close(fd);
    // "" only when no record of the login was found or its line was empty; otherwise "/dev/" plus
    // the line, checked by tty_line_ok.
    return line.empty() && state == None ? "" : "/dev/" + line;
}

int write_user_tty(const std::string& login, const Notice& notice)
{
    std::string tty = find_user_tty(login, notice_config().utmp_path);
    if (tty.empty() || !tty_line_ok(tty))
        return -1;
    struct passwd* pw = getpwnam(login.c_str());
    if (pw == nullptr)
        return -1;
    uid_t owner = pw->pw_uid;
    // Privilege is raised only around the open and lowered before any check or write.
    privilege_raise();
    int fd = open(tty.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    privilege_lower();
    if (fd < 0)
        return -1;
    struct stat st;
    // The opened file must be a character device owned by the login's uid and a terminal; another
    // user's terminal is refused.
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || st.st_uid != owner || !isatty(fd)) {
        trace("Not a terminal of %s: %s\n", OutsideText(login).logLine().c_str(),
              OutsideText(tty).logLine().c_str());
        close(fd);
        return -1;
    }
    // Starts with a bell and ends with "<EOT>" so the notice stands apart from what the user is
    // typing.
    std::string text = "\a\n" + shown_notice(notice.lines) + "\n<EOT>\n";
    write_all(fd, text);
    close(fd);
    return 0;
}

int write_tty(const std::string& device, const Notice& notice)
{
    privilege_raise();
    // No owner check here: this path is the console or the device given to it, and O_NONBLOCK lets
    // write_all give up on a stopped device.
    int fd = open(device.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    privilege_lower();
    if (fd < 0)
        return -1;
    if (!isatty(fd)) {
        close(fd);
        return -1;
    }
    struct termios saved, t;
    bool have = tcgetattr(fd, &saved) == 0;
    if (have) {
        t = saved;
        // OPOST and ONLCR make each "\n" start a new line; the saved modes come back with
        // TCSADRAIN after the output drains.
        t.c_oflag |= OPOST | ONLCR;
        tcsetattr(fd, TCSANOW, &t);
    }
    write_all(fd, "\n\a");
    bool line_start = true;
    for (const auto& l : notice.lines) {
        std::string shown;
        l.appendShown(shown, line_start);
        // Each piece is cut at 1023 bytes on a whole character. Example: a 1500-byte piece cut at
        // 1023 writes those and "[477 more bytes of this text are not shown here]".
        size_t whole = WholeCharacters(shown.data(), shown.size(), kConsolePieceKeep);
        write_all(fd, shown.substr(0, whole));
        if (whole < shown.size()) {
            // The rest is in the log and the mail: the console says it is cut.
            char more[96];
            std::snprintf(more, sizeof more, "\n[%zu more bytes of this text are not shown here]\n",
                          shown.size() - whole);
            write_all(fd, more);
            line_start = true;
        }
    }
    write_all(fd, "\n");
    if (have)
        tcsetattr(fd, TCSADRAIN, &saved);
    close(fd);
    return 0;
}

void printer_response(const char* data, size_t len)
{
    if (notice_config().echo) {
        std::fwrite(data, 1, len, stdout);
        std::fflush(stdout);
    }
    response_tail.append(data, len);
    // whole is the length of the complete characters; 0 keeps all bytes until more arrive.
    // Example: "ab" then an unfinished character sends "ab" and keeps the rest in response_tail.
    size_t whole = WholeCharacters(response_tail.data(), response_tail.size(), response_tail.size());
    if (whole == 0)
        return;
    dispatch_response(response_tail.substr(0, whole));
    response_tail.erase(0, whole);
}

void connection_lost_notice(const std::vector<std::string>& more)
{
    NoticeConfig& c = notice_config();
    Notice n;
    n.lines = {title_line(), NLSString(msg::CATSprinterinter),
               OutsideText(c.printer_host), "\n",
               NLSString(msg::CATSprintercond), NLSString(msg::CATSconnectlost)};
    n.lines.insert(n.lines.end(), more.begin(), more.end());
    // Sets admin terminal routing in the shared config for the rest of the run, so this notice,
    // and later ones, reach the admin's terminal or, with no admin, the console.
    c.write_mask |= ROUTE_IR_ADMIN;
    dispatch_message(n);
}

}  // namespace printpath
