// The jobs a device's data connection carries, by their place in what was
// handed to it: a lost connection names each job whose bytes the print
// server had not all acknowledged, and the last job it was handed (a print
// server that resets the connection throws away the last bytes it took).
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace printpath {

class JobLedger {
public:
    struct Job {
        long long number = 0;
        std::string begun;  // the time its first byte came
    };

    // At most `most` jobs are kept one by one; past that the oldest are
    // only counted.
    explicit JobLedger(size_t most) : most_(most) {}

    // A new connection: `start` bytes (its port header) went out first, and
    // nothing of any job is on it.
    void connected(long long start);
    // n bytes of the job went out on the connection.
    void handed(const Job& job, long long n);
    // The job's last byte went out: it ends on the connection.
    void ended(long long number);
    // The connection still holds `unacknowledged` of what it was handed:
    // the ended jobs it acknowledged whole, and `keep` bytes before that
    // (what the print server may hold unread), leave the ledger.
    void acknowledged(long long unacknowledged, long long keep = 0);
    // Whether bytes of the job went out on the connection (and are not all
    // acknowledged, once it ended).
    bool carries(long long number) const;
    // The last job whose bytes went out on the connection; null for none.
    const Job* last() const { return has_last_ ? &last_ : nullptr; }
    // Of `unacknowledged` bytes the connection holds, those of jobs (not of
    // its port header).
    long long unacknowledged_job_bytes(long long unacknowledged) const;

    // The ended jobs with bytes among the last `unacknowledged` handed, in
    // order; earlier is set to how many jobs the bound left out before them
    // that may be among them too (0 when none).
    std::vector<Job> touched(long long unacknowledged, long long* earlier) const;

private:
    struct Entry {
        Job job;
        long long first = 0;  // place of its first byte on the connection
        long long end = -1;   // place after its last byte; -1 while it goes on
    };
    size_t most_;
    long long start_ = 0;   // where the jobs' bytes begin
    long long handed_ = 0;  // what went out on the connection
    std::deque<Entry> jobs_;
    Job last_;
    bool has_last_ = false;
    long long left_out_ = 0;       // jobs the bound dropped
    long long left_out_end_ = 0;   // where the last of them ended
};

}  // namespace printpath
