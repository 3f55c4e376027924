// Fixed paths and defaults of the print-path programs: where the mailer, the
// login records, the console and the filter script live, and the bounds on
// waiting for a print server. The built-in community is the suite's one, in
// runtime/settings.h.
#pragma once

namespace printpath {

constexpr const char* kSendmailPath = "/usr/lib/sendmail";
constexpr const char* kUtmpPath = "/var/run/utmp";
constexpr const char* kConsolePath = "/dev/console";
constexpr const char* kServerHostFile = "/usr/corvane/etc/qv_server_hostname";
constexpr const char* kServerHostKey = "qv_server_host=";
constexpr const char* kFilterScript = "/usr/corvane/bin/halvern_filter.sh";

// Accounts the print spooler runs its filters as (root always may).
constexpr const char* const kSpoolerUsers[] = {"daemon", "lp"};
// The search path the filter script runs with.
constexpr const char* kFilterPath = "/usr/bin:/bin:/usr/sbin:/sbin";

// Seconds a socket may linger on close to deliver what is still queued.
constexpr int kLingerSeconds = 30;
// Longest time, in seconds, spent retrying one connection to a print server.
constexpr int kConnectRetryLimit = 600;
// Longest wait, in seconds, for the whole reply to a start-job packet.
constexpr int kStartReplyWait = 80;

}  // namespace printpath
