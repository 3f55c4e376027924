// A job's notices and trace lines are bounded: in the log, on standard
// error ("-r", or trace lines without a log), and in what is sent on; the
// end of the job tells how many more there were and shows the last.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "printpath/common/notice.h"
#include "printpath/common/notice_bound.h"
#include "printpath/common/settings.h"
#include "runtime/nls.h"

using namespace printpath;

TEST(NoticeBound, HoldsBackPastTheBoundAndKeepsTheLast)
{
    NoticeBound b(10);
    EXPECT_TRUE(b.take(4));
    EXPECT_TRUE(b.take_notice(6, {"six"}));
    EXPECT_FALSE(b.take(1));
    // Once anything was held back, a small one does not slip in after it.
    EXPECT_FALSE(b.take_notice(0, {"late"}));
    EXPECT_FALSE(b.take_notice(3, {"last"}));
    EXPECT_EQ(b.held(), 3u);
    ASSERT_EQ(b.last_held().size(), 1u);
    EXPECT_EQ(b.last_held()[0].bytes(), "last");
    b.restart();
    EXPECT_EQ(b.held(), 0u);
    EXPECT_TRUE(b.last_held().empty());
    EXPECT_TRUE(b.take(10));
}

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

}  // namespace

// A print server that repeats a condition without end, with tracing on:
// the log, and the notices written on standard error ("-r"), keep the first
// ones, then tell how many more came and show the last; the next job is
// bounded anew.
TEST(NoticeBound, AFloodOfConditionsInTheLogAndOnStandardError)
{
    NLSFillTable();
    char path[] = "/tmp/notice_bound_test_XXXXXX";
    close(mkstemp(path));
    NoticeConfig& c = notice_config();
    const NoticeConfig saved = c;
    c.log_path = path;
    c.echo = true;
    c.debug = true;
    open_log();
    const std::vector<NoticeText> notice = {"Printer condition:             ", "Toner Low", "\n"};
    // In the log: a header line, the notice's own line and an empty line.
    const size_t notice_size = std::string("Printer responses:\n").size() + shown_notice(notice).size() + 1;
    const int floods[] = {5000, 3};  // a flood, then a quiet next job
    std::string err;
    for (int n : floods) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < n; i++) {
            trace("IR message code %d\n", 44);
            notify_lines(notice);
        }
        notices_job_end();
        err += testing::internal::GetCapturedStderr() + "|";
    }
    testing::internal::CaptureStderr();
    end_report();
    err += testing::internal::GetCapturedStderr();
    c = saved;
    std::string log = read_file(path);
    unlink(path);

    size_t trace_size = std::string("IR message code 44\n").size();
    size_t pairs = kLogNoticeKeep / (trace_size + notice_size);
    size_t one_more_trace = kLogNoticeKeep - pairs * (trace_size + notice_size) >= trace_size;
    size_t first_job = log.find("more notices and trace lines arrived");
    ASSERT_NE(first_job, std::string::npos) << log.substr(0, 300);
    std::string first = log.substr(0, first_job);
    EXPECT_EQ(count(first, "Toner Low"), pairs);
    EXPECT_EQ(count(first, "IR message code 44"), pairs + one_more_trace);
    size_t more = 2 * 5000 - 2 * pairs - one_more_trace - 1;  // the last notice is shown
    EXPECT_NE(log.find("\n" + std::to_string(more) + " more notices and trace lines arrived and are not shown.\n"
                       "Printer responses:\nPrinter condition:             Toner Low\n"),
              std::string::npos);
    EXPECT_LE(log.size(), kLogNoticeKeep + 1024);
    // The quiet job: all of it.
    std::string second = log.substr(first_job);
    EXPECT_EQ(count(second, "Toner Low"), 1 + 3u);
    EXPECT_EQ(count(second, "more notices"), 1u);

    // Standard error: the first notices, then the last with the count; the
    // next job's three whole.
    std::string first_err = err.substr(0, err.find('|'));
    EXPECT_EQ(count(first_err, "Toner Low"), kNoticeSends + 1);
    EXPECT_EQ(count(first_err, "\n" + std::to_string(5000 - kNoticeSends - 1) +
                                   " more notices of this job were not sent before this one.\n"),
              1u);
    EXPECT_EQ(first_err.find("IR message code"), std::string::npos);  // traces are in the log
    std::string second_err = err.substr(err.find('|') + 1);
    EXPECT_EQ(count(second_err, "Toner Low"), 3u);
    EXPECT_EQ(count(second_err, "were not sent"), 0u);
}

// Without a log, trace lines go to standard error within the same bound.
TEST(NoticeBound, TraceLinesWithoutALog)
{
    NoticeConfig& c = notice_config();
    const NoticeConfig saved = c;
    c.debug = true;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 100000; i++)
        trace("IR message of length %d dropped\n", 1);
    notices_job_end();
    std::string err = testing::internal::GetCapturedStderr();
    c = saved;
    size_t line = std::string("IR message of length 1 dropped\n").size();
    EXPECT_EQ(count(err, "dropped"), kLogNoticeKeep / line);
    EXPECT_NE(err.find("\n" + std::to_string(100000 - kLogNoticeKeep / line) +
                       " more notices and trace lines arrived and are not shown.\n"),
              std::string::npos);
}
