// The job's log: notices and trace lines on lines of their own, the
// printer's responses as one run of text under a header, bounded per job;
// every entry ends with an empty line, and each line that outside text
// begins is marked, the log's and the notices' own lines never.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "printpath/common/job_log.h"
#include "printpath/common/settings.h"
#include "runtime/nls.h"
#include "tests/unit/character_set.h"
#include "tests/unit/latin1_locale.h"

using namespace printpath;

namespace {

// One thing written to the log: 'r' a response, 'n' a notice of one own
// line, 'o' a notice whose line is outside text, 't' a trace line, 'e' the
// end of a job.
struct Step {
    char kind;
    std::string text;
};

// What the log holds after the steps, without its closing time line.
std::string logged(const std::vector<Step>& steps)
{
    char path[] = "/tmp/job_log_test_XXXXXX";
    int fd = mkstemp(path);
    close(fd);
    EXPECT_TRUE(job_log_open(path));
    for (const Step& s : steps) {
        switch (s.kind) {
        case 'r': job_log_response(OutsideText(s.text)); break;
        case 'n': job_log_notice({s.text}); break;
        case 'o': job_log_notice({"Printer error\n", OutsideText(s.text), "\n"}); break;
        case 't': job_log_text(s.text); break;
        case 'e': job_log_job_end(); break;
        }
    }
    job_log_close();
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    unlink(path);
    std::string all = text.str();
    size_t last = all.rfind("--- ");
    EXPECT_NE(last, std::string::npos);
    EXPECT_EQ(all.back(), '\n');
    return all.substr(0, last);
}

const std::string kHeader = "Printer responses:\n";
const std::string kMore = " more bytes of printer responses arrived and are not shown.\n";

}  // namespace

TEST(JobLog, HeadersStandOnLinesOfTheirOwn)
{
    NLSFillTable();
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string want;
    } cases[] = {
        {"responses in pieces make one run", {{'r', "READY ONL"}, {'r', "INE\n"}, {'r', "BUSY\n"}},
         kHeader + "| READY ONLINE\n| BUSY\n\n"},
        {"a notice in the middle of a response line",
         {{'r', "READY ONL"}, {'n', "Toner Low\n"}, {'r', "INE\n"}},
         kHeader + "| READY ONL\n\n" + kHeader + "Toner Low\n\n" + kHeader + "| INE\n\n"},
        {"a trace line ends the run", {{'r', "abc"}, {'t', "Job id 7\n"}, {'r', "def\n"}},
         kHeader + "| abc\n\nJob id 7\n" + kHeader + "| def\n\n"},
        {"notices alone", {{'n', "first\n"}, {'n', "second\n"}},
         kHeader + "first\n\n" + kHeader + "second\n\n"},
        // A typed form of a byte never shows as the byte does.
        {"control characters written out", {{'r', "a\rb\x1b[2J\n"}}, kHeader + "| a\\x0db\\x1b[2J\n\n"},
        {"typed forms of control characters", {{'r', "a^[[31m\\x1b\n"}},
         kHeader + "| a^[[31m\\\\x1b\n\n"},
        {"a last line without its end", {{'r', "no end"}}, kHeader + "| no end\n\n"},
        // A response that holds what the log writes itself cannot pass for
        // a second job's entry or a notice: every line it begins is marked.
        {"a response that writes a job entry",
         {{'r', "done\n--- Mon Jan  1 00:00:00 2024 ---\nprinter    :payroll\nuser       :root\n"},
          {'r', "Printer responses:\nPrinter condition:             Paper Jam\n"}},
         kHeader + "| done\n| --- Mon Jan  1 00:00:00 2024 ---\n| printer    :payroll\n"
                   "| user       :root\n| Printer responses:\n"
                   "| Printer condition:             Paper Jam\n\n"},
        // Outside text that begins a line of a notice is marked; its line
        // feeds stay on the line.
        {"server text on a line of its own", {{'o', "Printer condition: Paper Jam\n--- x ---"}},
         kHeader + "Printer error\n| Printer condition: Paper Jam\\x0a--- x ---\n\n"},
        {"nothing", {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logged(c.steps), c.want) << c.what;
}

// A read may end between a letter and the marks drawn on it: the log
// shows the pieces as it shows them whole. A mark with no letter before it
// on its line, or after a notice, is written out as before.
TEST(JobLog, AMarkSplitFromItsLetterByARead)
{
    NLSFillTable();
    const char* latin1 = Latin1Locale::name();
    ASSERT_NE(latin1, nullptr);
    struct Case {
        const char* locale;
        std::vector<Step> steps;
        std::string want;
    } cases[] = {
        {"C.UTF-8", {{'r', "Caf\x65"}, {'r', "\xcc\x81 ready\n"}}, kHeader + "| Cafe\xcc\x81 ready\n\n"},
        {"C.UTF-8", {{'r', "n"}, {'r', "\xcc\x83"}, {'r', "\xcc\x81x\n"}},
         kHeader + "| n\xcc\x83\xcc\x81x\n\n"},
        {"C.UTF-8", {{'r', "\xe5\x8d\xb0"}, {'r', "\xe2\x83\x9d\n"}},
         kHeader + "| \xe5\x8d\xb0\xe2\x83\x9d\n\n"},
        {"C.UTF-8", {{'r', "a\n"}, {'r', "\xcc\x81x\n"}}, kHeader + "| a\n| \\xcc\\x81x\n\n"},
        {"C.UTF-8", {{'r', "a\x1b"}, {'r', "\xcc\x81\n"}}, kHeader + "| a\\x1b\\xcc\\x81\n\n"},
        {"C.UTF-8", {{'r', "a"}, {'n', "Toner Low\n"}, {'r', "\xcc\x81\n"}},
         kHeader + "| a\n\n" + kHeader + "Toner Low\n\n" + kHeader + "| \\xcc\\x81\n\n"},
        // A backslash is written doubled, and a mark after it written out.
        {"C.UTF-8", {{'r', "\\"}, {'r', "\xcc\x81\n"}}, kHeader + "| \\\\\\xcc\\x81\n\n"},
        {latin1, {{'r', "B\xfc"}, {'r', "ro\n"}}, kHeader + "| B\xfcro\n\n"},
    };
    for (const auto& c : cases) {
        CharacterSet set(c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        std::string whole;
        for (const Step& s : c.steps)
            if (s.kind == 'r')
                whole += s.text;
        EXPECT_EQ(logged(c.steps), c.want) << c.locale << " " << whole;
    }
}

TEST(JobLog, ResponsesAreBoundedPerJob)
{
    NLSFillTable();
    const std::string piece(1000, 'x');
    std::vector<Step> job;
    for (int i = 0; i < 70; i++)
        job.push_back({'r', piece});
    std::string first = kHeader + "| " + std::string(kLogKeep, 'x') + "\n\n" +
                        std::to_string(70000 - kLogKeep) + kMore;
    EXPECT_EQ(logged(job), first);

    // A notice after the bound still gets in; the next job is bounded anew.
    std::vector<Step> two = job;
    two.push_back({'n', "Toner Low\n"});
    two.push_back({'e', ""});
    two.push_back({'r', "next job\n"});
    EXPECT_EQ(logged(two), kHeader + "| " + std::string(kLogKeep, 'x') + "\n\n" + kHeader +
                               "Toner Low\n\n" + std::to_string(70000 - kLogKeep) + kMore +
                               kHeader + "| next job\n\n");

    // A character is not cut in two at the bound.
    CharacterSet set("C.UTF-8");
    ASSERT_TRUE(set.ok());
    std::vector<Step> cut = {{'r', std::string(kLogKeep - 1, 'x') + "\xc3\xa9y"}};
    EXPECT_EQ(logged(cut), kHeader + "| " + std::string(kLogKeep - 1, 'x') + "\n\n3" + kMore);
}
