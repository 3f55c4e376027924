// Fixed paths and defaults of the print-path programs: where the mailer, the
// login records, the console and the filter script live, the spooler's
// accounts, the bounds on waiting for a print server or the Corvane server,
// and what an end report and a log keep of printer responses. The built-in
// community is the suite's one, in runtime/settings.h.
#pragma once

#include <cstddef>

namespace printpath {

constexpr const char* kSendmailPath = "/usr/lib/sendmail";
constexpr const char* kUtmpPath = "/var/run/utmp";
constexpr const char* kConsolePath = "/dev/console";
constexpr const char* kServerHostFile = "/usr/corvane/etc/qv_server_hostname";
constexpr const char* kServerHostKey = "qv_server_host=";
constexpr const char* kFilterScript = "/usr/corvane/bin/halvern_filter.sh";

// Accounts the print spooler runs its filters as (root always may).
constexpr const char* const kSpoolerUsers[] = {"daemon", "lp"};
// The spooler's own account: "lp" when this marker is a regular file, else
// "daemon" (the owner the spool directories get).
constexpr const char* kLpSpoolerMarker = "/usr/corvane/etc/redhat7";
// The search path the filter script runs with.
constexpr const char* kFilterPath = "/usr/bin:/bin:/usr/sbin:/sbin";

// Seconds a socket may linger on close to deliver what is still queued.
constexpr int kLingerSeconds = 30;
// Longest time, in seconds, spent retrying one connection to a print server.
constexpr int kConnectRetryLimit = 600;
// Longest wait, in seconds, for the whole reply to a start-job packet.
constexpr int kStartReplyWait = 80;
// Longest wait, in seconds, for the Corvane server to answer netsend's
// registration: a live server answers in milliseconds, and a job is printed
// untracked rather than held by a server host that is down.
constexpr int kServerAnswerWait = 5;
// Bytes of printer response text an end report keeps; of the rest only the
// size is told.
constexpr size_t kReportKeep = 4096;
// Bytes of printer response text the log keeps of one job; of the rest
// only the size is told.
constexpr size_t kLogKeep = 64 * 1024;

}  // namespace printpath
