// Notices of the network print path: intervention-required conditions,
// errors and printer responses, routed by the write ("-w") and mail ("-m")
// masks to the log, the user's or administrator's terminal, the console,
// mail, and the end report sent when the job is over.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "printpath/common/notice_text.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"

namespace printpath {

// Routing-mask bits.
enum : int {
    ROUTE_IR_USER = 1,
    ROUTE_IR_ADMIN = 2,
    ROUTE_RESPONSE_USER = 4,
    ROUTE_RESPONSE_ADMIN = 8,
};

enum NoticeType : int { NOTICE_IR = 1, NOTICE_RESPONSE = 2 };

struct Notice {
    int type = NOTICE_IR;
    std::vector<NoticeText> lines;  // each carries its own newlines
    bool own = false;  // the program's own error, not the printer's: the
                       // log does not file it under the printer's responses
};

struct NoticeConfig {
    int write_mask = 0;
    int mail_mask = 0;
    std::string user;          // login[@host], or empty
    std::string admin;         // login[@host], or empty
    std::string printer_name;  // "-n", or empty
    std::string printer_host;
    std::string log_path;      // "-l", or empty
    bool echo = false;         // "-r"
    bool debug = false;
    // Where the login records, the console and the mailer are (tests and
    // the defaults of settings.h).
    std::string utmp_path;
    std::string console_path;
    std::string sendmail_path;
};

NoticeConfig& notice_config();

// Reads a routing argument of "-m" or "-w" into mask; prints the message
// and returns -1 for a bad argument.
int parse_routing(const char* arg, int* mask);

// Dispatches a notice of the given lines (type: intervention required).
void notify_lines(std::vector<NoticeText> lines);
// Dispatches a notice of the program's own error.
void notify_own(std::vector<NoticeText> lines);

// A catalog message formatted with its arguments, as a line of a notice.
template <class... Args>
std::string message_text(int message, Args... args)
{
    char* t = NLSFormat(message, args...);
    std::string s = t ? t : "";
    NLSFree(t);
    return s;
}

// The current time as ctime gives it, without its newline.
std::string now_text();
// The title line of a notice: message 37 with the time, or 38 with the
// printer name and the time.
std::string title_line();

void open_log();
// Routes a notice. A job's notices and trace lines are bounded: past the
// bounds they are counted, and its end tells how many there were.
void dispatch_message(const Notice& notice);
// The end of a job that goes on in the same program (a device's job): what
// the bounds held back is told, and the next job has bounds of its own.
void notices_job_end();
// The end of the job: notices_job_end, the log closed, the end report sent.
void end_report();
// The places one notice reached: each terminal, the console and each mail
// address gets a notice once, whichever routes name it (a terminal write
// that falls back to mail, and the mail route to the same address).
class Reached {
public:
    // True the first time the place is named.
    bool first(const std::string& place);

private:
    std::set<std::string> places_;
};

// Writes on the address's terminal (the console for none), or mails it.
void notify_address(const std::string& address, const Notice& notice, Reached& reached);
// Mails the notice without waiting for the mailer (the console for no
// address).
void send_mail(const std::string& address, const Notice& notice, Reached& reached);
int write_user_tty(const std::string& login, const Notice& notice);
int write_tty(const std::string& device, const Notice& notice);
std::string find_user_tty(const std::string& login, const std::string& utmp_path);

// A printer response: the bytes copied to standard output with "-r", and
// dispatched as one piece of a type-2 notice. A character that the end of
// the bytes leaves incomplete waits for the next response (or the job's
// end), so that a character split by a read shows whole.
void printer_response(const char* data, size_t len);

// The notice of a lost connection (title, the printer host, "Connection to
// printer was lost."), with more lines after it; intervention-required
// notices go to the administrator from then on.
void connection_lost_notice(const std::vector<std::string>& more);

// A debug trace line (when tracing is on): to the log, else standard error.
// Outside text goes into it only in its log form (OutsideText::logLine).
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line of what the program did on its own (a mail ended or dropped): to
// the log, else standard error, whether tracing is on or not.
void log_line(const std::string& text);

// True when the address is a login name, optionally "@" and a host name, in
// the characters mail addresses of this kind use.
bool mail_address_ok(const std::string& address);

}  // namespace printpath
