// Fixed paths and defaults of the print-path programs: where the mailer, the
// login records, the console and the filter script live, the spooler's
// accounts, the waits for a print server and the Corvane server and
// for hearing a print server out, what an end report and a log keep of
// printer responses, how much of a job's notices reach the log, terminals
// and mail, and how long and how many mailers run. The built-in community
// is the suite's one, in runtime/settings.h.
#pragma once

#include <cstddef>

namespace printpath {

constexpr const char* kSendmailPath = "/usr/lib/sendmail";
constexpr const char* kUtmpPath = "/var/run/utmp";
constexpr const char* kConsolePath = "/dev/console";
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
// Seconds without progress (bytes acknowledged) after which netsend stops
// hearing a print server that acknowledged the whole job and did not close
// (netpty's filter mode: the second figure, a bound for a print server that
// never closes).
constexpr int kSendClosingWait = 5;
constexpr int kFilterClosingWait = 120;
// Milliseconds netsend and netpty's filter give a print server that
// acknowledged the whole job to close its side on its own before they end
// their own: a reset after the print server's close reaches us only while
// our side is open.
constexpr int kShutdownHoldMs = 1000;
// A print server that takes nothing (paused, out of paper, switched off
// and refusing the connection) is waited for without limit; the notice
// that tells of it comes this many seconds after its last progress, and
// again every second figure.
constexpr int kWaitNoticeFirst = 60;
constexpr int kWaitNoticeEvery = 600;
// Milliseconds after a print server's close (its end of file) during which
// a reset still counts as part of that close: one that threw away bytes it
// had acknowledged resets the connection a moment after closing it.
constexpr int kCloseGraceMs = 5000;
// Jobs of a device whose bytes a connection may still hold, kept one by one
// for the notice of a lost connection (past that the oldest are counted).
constexpr size_t kLedgerJobs = 64;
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
// Bytes of notice and trace text the log (or standard error) keeps of one
// job, and notices of one job written on terminals or mailed; of the rest
// only the number is told, with the last of them.
constexpr size_t kLogNoticeKeep = 64 * 1024;
constexpr size_t kNoticeSends = 10;
// Mailers: the seconds a mail may take (a mailer hands the mail to the
// system's queue in well under a second; one that hangs is ended then and
// the log says so), the seconds it is given to end before it is killed,
// the mailers that run at once and the mails that wait for one (past
// that a mail is dropped and the log says so: a job sends at most a dozen
// notices, each to two addresses at most). A mailer also sets its own
// alarm for a little after its time, for when the program has ended.
constexpr int kMailSeconds = 300;
constexpr int kMailKillGrace = 10;
constexpr int kMailAlarmMargin = 60;
constexpr size_t kMailersAtOnce = 8;
constexpr size_t kMailsWaiting = 64;

}  // namespace printpath
