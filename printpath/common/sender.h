// What the two network senders (netsend and netpty) share around their
// connections: the options both take, the notice settings they give, the
// signals they note, the port header's fields and the pieces of their wait
// loop (the poll set, the intervention-required channel).
#pragma once

#include <poll.h>
#include <string>
#include <sys/types.h>

#include "printpath/common/connect.h"
#include "printpath/common/wire.h"

namespace printpath {

// An argument cut to at most max bytes of whole characters of the locale.
std::string cut(const char* s, size_t max);

struct SenderOptions {
    std::string host;
    std::string user;
    std::string admin;
    std::string job = " ";
    std::string printer;
    std::string submitter = " ";
    std::string log;
    std::string file;
    int port = 0;
    int ir_port = -1;
    int data_port = 9400;
};

// Takes one of the options both senders know ("-x", "-D", "-u", "-M", "-a",
// "-n", "-p", "-f", "-m", "-w", "-l", "-r", "-s", "-j", "-h", "-W"); false
// for any other. A bad routing argument ends the program.
bool sender_option(int opt, const char* arg, SenderOptions& s);

// The print server's host when "-h" did not name it: the one operand, else
// the message and the end with -1.
void sender_host(int argc, char** argv, SenderOptions& s);

// The job's input: standard input, or the file of "-f" (which not opening
// ends the program with 1).
int open_job_input(const SenderOptions& s);

// Gives the notices the user, administrator, printer name and host and the
// log named by the options.
void sender_notice_settings(const SenderOptions& s);

// Notices routed to the user need one: else the message and the end with -1.
void require_notice_user(const std::string& user);

// Notes the signals the senders end on: a job a signal stops did not reach
// the print server whole (kStatusNotPrinted), and the log and standard
// error say so.
void install_sender_signals();

// The port header's fields from the options.
PortHeaderFields port_header_fields(const SenderOptions& s);

// The descriptors a wait of the loop watches: the data connection (and with
// it the intervention-required channel), the job's input while nothing is
// waiting to go out, and the mailers' ends. An index is -1 when not
// watched.
struct SenderPoll {
    struct pollfd p[4];
    int count = 0;
    int data = -1;
    int ir = -1;
    int input = -1;
    int mail = -1;
    int mail_wait = -1;  // milliseconds until a mailer's time runs out, or -1
    // True when the watched descriptor at index has data, an end or an error.
    bool readable(int index) const;
    // The time-out of the wait: the loop's own (-1: none), or less when a
    // mailer's time runs out sooner.
    int timeout(int own) const;
};

// Serves the mailers first (those that ended are collected, those past
// their time ended, waiting mails started): the loops build a set for each
// of their waits.
SenderPoll sender_poll_set(int data_fd, int ir_fd, int in_fd, bool have_pending, bool input_done);

// Serves the intervention-required channel when the wait found it readable;
// closes it (ir_fd -1) once it ends or fails.
void serve_ir_channel(const SenderPoll& ps, int& ir_fd, const std::string& printer_host);

// The data connection could not be made (an error other than the print
// server's refusal or silence, which are waited out; errno tells it): a
// notice with the error, the end report, and the status the spooler tries
// again.
[[noreturn]] void connect_failed();

// Connects the intervention-required channel anew (after the data
// connection failed).
void reopen_ir_channel(int& ir_fd, const SenderOptions& s, ConnectFlavour flavour, bool device_mode);

}  // namespace printpath
