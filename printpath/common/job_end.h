// How a print server's data connection ends for a job. A job is done only
// when the print server has taken all of it: after the end of the job the
// sending side is shut down and the print server heard until it closes; a
// reset, an error, or data it never acknowledged loses the job.
#pragma once

#include <string>

namespace printpath {

struct JobClosing {
    bool taken = false;             // the print server took the whole job
    int err = 0;                    // the error that ended the connection, or 0
    long long unacknowledged = 0;   // job bytes the print server never acknowledged
};

// The job's data went out whole: shuts down the sending side, then reads
// what the print server still says (printer responses, the IR channel,
// the mailers served meanwhile) until it closes the connection, at most
// seconds. Taken when its close acknowledged all of it up to the end of
// the data, or when the time ran out with all the data acknowledged; a
// print server that had closed first took the job when it had acknowledged
// every byte and no reset follows its close.
JobClosing close_after_job(int data_fd, int& ir_fd, const std::string& printer_host, int seconds);

// The print server closed its side in the middle of a job (end of file),
// with every byte acknowledged: watches the connection, at most ms, for the
// reset that follows when it threw away bytes it had acknowledged but not
// read. True when one came (or the connection failed).
bool reset_follows(int data_fd, int ms);

// The line of a lost-connection notice that counts what is known not to
// have been printed.
std::string unprinted_line(long long bytes);

// The job is lost with its connection: the connection closed at once
// (data_fd -1: none), the lost-connection notice (with the count when any
// is known), the end report, and the end of the program with the status the
// spoolers try again.
[[noreturn]] void job_lost(int data_fd, long long unacknowledged);

}  // namespace printpath
