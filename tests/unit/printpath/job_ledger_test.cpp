// The jobs a device's connection carries: which of them a lost connection
// touched, for what the print server had not acknowledged, and the bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printpath/common/job_ledger.h"

using namespace printpath;

namespace {

JobLedger::Job job(long long n)
{
    return JobLedger::Job{n, "time " + std::to_string(n)};
}

std::vector<long long> numbers(const std::vector<JobLedger::Job>& jobs)
{
    std::vector<long long> out;
    for (const auto& j : jobs)
        out.push_back(j.number);
    return out;
}

// Behind a port header of 10 bytes: job 1 of 100 bytes, job 2 of 50, and
// job 3 under way with 30 so far (places 10..110, 110..160, 160..190).
JobLedger three_jobs(size_t most = 64)
{
    JobLedger l(most);
    l.connected(10);
    l.handed(job(1), 60);
    l.handed(job(1), 40);
    l.ended(1);
    l.handed(job(2), 50);
    l.ended(2);
    l.handed(job(3), 30);
    return l;
}

}  // namespace

TEST(JobLedger, JobsTouchedByWhatWasNotAcknowledged)
{
    struct Case {
        long long unacknowledged;
        std::vector<long long> touched;  // ended jobs, in order
        long long job_bytes;             // of the unacknowledged, the jobs'
    } cases[] = {
        {0, {}, 0},            // all taken
        {30, {}, 30},          // only the job under way
        {31, {2}, 31},         // the last byte of job 2
        {80, {2}, 80},         // all of job 2
        {81, {1, 2}, 81},      // and the last byte of job 1
        {180, {1, 2}, 180},    // every job byte
        {185, {1, 2}, 180},    // and part of the header
    };
    for (const auto& c : cases) {
        JobLedger l = three_jobs();
        long long earlier = -1;
        EXPECT_EQ(numbers(l.touched(c.unacknowledged, &earlier)), c.touched) << c.unacknowledged;
        EXPECT_EQ(earlier, 0) << c.unacknowledged;
        EXPECT_EQ(l.unacknowledged_job_bytes(c.unacknowledged), c.job_bytes) << c.unacknowledged;
        EXPECT_TRUE(l.carries(3));
    }
}

// Jobs the print server acknowledged whole leave; the job under way and
// those with unacknowledged bytes stay; a new connection carries none.
TEST(JobLedger, AcknowledgedJobsLeave)
{
    JobLedger l = three_jobs();
    l.acknowledged(81);  // job 1's last byte still out
    EXPECT_TRUE(l.carries(1));
    l.acknowledged(80);
    EXPECT_FALSE(l.carries(1));
    EXPECT_TRUE(l.carries(2));
    long long earlier = -1;
    EXPECT_EQ(numbers(l.touched(81, &earlier)), std::vector<long long>{2});
    l.acknowledged(0);
    EXPECT_FALSE(l.carries(2));
    EXPECT_TRUE(l.carries(3));  // under way: stays whatever was acknowledged
    l.ended(3);
    l.acknowledged(0);
    EXPECT_FALSE(l.carries(3));

    l = three_jobs();
    l.connected(0);
    for (long long n : {1, 2, 3})
        EXPECT_FALSE(l.carries(n)) << n;
    EXPECT_EQ(l.unacknowledged_job_bytes(5), 0);
    l.handed(job(3), 20);  // the job under way goes on over the new connection
    EXPECT_TRUE(l.carries(3));
    EXPECT_EQ(numbers(l.touched(20, &earlier)), std::vector<long long>{});
}

// Past the bound the oldest jobs are only counted: they are told as
// earlier jobs that may be touched while the unacknowledged bytes reach
// back to them, and forgotten once they were acknowledged.
TEST(JobLedger, BoundCountsTheOldest)
{
    JobLedger l(3);
    l.connected(0);
    for (long long n = 1; n <= 6; n++) {  // 10 bytes each
        l.handed(job(n), 10);
        l.ended(n);
    }
    struct Case {
        long long unacknowledged;
        std::vector<long long> touched;
        long long earlier;
    } cases[] = {
        {60, {4, 5, 6}, 3},
        {31, {4, 5, 6}, 3},   // the last byte of job 3, which was left out
        {30, {4, 5, 6}, 0},
        {5, {6}, 0},
    };
    for (const auto& c : cases) {
        long long earlier = -1;
        EXPECT_EQ(numbers(l.touched(c.unacknowledged, &earlier)), c.touched) << c.unacknowledged;
        EXPECT_EQ(earlier, c.earlier) << c.unacknowledged;
    }
    l.acknowledged(30);
    long long earlier = -1;
    EXPECT_EQ(numbers(l.touched(60, &earlier)), (std::vector<long long>{4, 5, 6}));
    EXPECT_EQ(earlier, 0);
}

// Jobs acknowledged whole within what the print server may hold unread
// (kept) stay, so that a reset can name them; past it they leave.
TEST(JobLedger, AcknowledgedJobsKeptWithinWhatMayBeUnread)
{
    struct Case {
        long long keep;
        std::vector<long long> kept;  // ended jobs still known after all was acknowledged
    } cases[] = {
        {0, {}},
        {30, {}},       // only the job under way's bytes
        {31, {2}},      // job 2's last byte may be unread
        {81, {1, 2}},   // and job 1's
        {500, {1, 2}},
    };
    for (const auto& c : cases) {
        JobLedger l = three_jobs();
        l.acknowledged(0, c.keep);
        long long earlier = -1;
        EXPECT_EQ(numbers(l.touched(180, &earlier)), c.kept) << c.keep;
        EXPECT_TRUE(l.carries(3)) << c.keep;
    }
}
