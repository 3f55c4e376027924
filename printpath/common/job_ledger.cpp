// The jobs on a device's data connection, by place.
#include "printpath/common/job_ledger.h"

#include <algorithm>

namespace printpath {

void JobLedger::connected(long long start)
{
    // Positions are byte counts on the connection; each entry holds the handed_ positions where
    // its job began and ended.
    start_ = start;
    handed_ = start;
    jobs_.clear();
    has_last_ = false;
    left_out_ = 0;
    left_out_end_ = 0;
}

void JobLedger::handed(const Job& job, long long n)
{
    // A piece of the same open job extends its entry; a new number, or one after the job ended,
    // opens another.
    if (jobs_.empty() || jobs_.back().job.number != job.number || jobs_.back().end >= 0) {
        // At most_ entries the oldest is dropped and counted in left_out_, keeping the furthest
        // end any dropped job reached.
        if (jobs_.size() >= most_ && !jobs_.empty()) {
            const Entry& oldest = jobs_.front();
            left_out_++;
            left_out_end_ = std::max(left_out_end_, oldest.end >= 0 ? oldest.end : handed_);
            jobs_.pop_front();
        }
        jobs_.push_back(Entry{job, handed_, -1});
        last_ = job;
        has_last_ = true;
    }
    handed_ += n;
}

void JobLedger::ended(long long number)
{
    if (!jobs_.empty() && jobs_.back().job.number == number && jobs_.back().end < 0)
        jobs_.back().end = handed_;
}

void JobLedger::acknowledged(long long unacknowledged, long long keep)
{
    // Bytes before acked_to are acknowledged, less keep. Example: handed_ 1000, 200
    // unacknowledged, keep 0 drops a job ending at 800.
    long long acked_to = handed_ - unacknowledged - keep;
    while (!jobs_.empty() && jobs_.front().end >= 0 && jobs_.front().end <= acked_to)
        jobs_.pop_front();
    if (left_out_end_ <= acked_to)
        left_out_ = 0;
}

bool JobLedger::carries(long long number) const
{
    return std::any_of(jobs_.begin(), jobs_.end(), [&](const Entry& e) { return e.job.number == number; });
}

long long JobLedger::unacknowledged_job_bytes(long long unacknowledged) const
{
    // Never more than was handed since connected: 500 unacknowledged with 300 handed gives 300.
    return std::min(unacknowledged, handed_ - start_);
}

std::vector<JobLedger::Job> JobLedger::touched(long long unacknowledged, long long* earlier) const
{
    // Only ended jobs ending past the first unacknowledged byte are touched.
    long long from = handed_ - unacknowledged;
    std::vector<Job> out;
    for (const Entry& e : jobs_)
        if (e.end >= 0 && e.end > from)
            out.push_back(e.job);
    *earlier = left_out_ > 0 && left_out_end_ > from ? left_out_ : 0;
    return out;
}

}  // namespace printpath
