// The mailers' bounds: a few run at once and the other mails wait, past
// the room to wait a mail is dropped and logged, a mailer past its time is
// ended and logged (and killed when it ignores that), the program's end
// starts what still waits, and every mailer is collected when it ends,
// with nothing else to wake the program. The programs' own bounds are
// shown on a test clock.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "printpath/common/job_log.h"
#include "printpath/common/mailer.h"
#include "printpath/common/settings.h"
#include "tests/unit/test_clock.h"

using namespace printpath;

namespace {

// A mailer script in a directory of its own, with the log the mailers'
// ends and drops are told in.
class Mailers {
public:
    // body: the script after "#!/bin/sh"; $1 is "-i", $2 the address.
    explicit Mailers(const std::string& body)
    {
        char tmpl[] = "/tmp/mail_bounds_test.XXXXXX";
        dir_ = mkdtemp(tmpl);
        path_ = dir_ + "/sendmail";
        std::ofstream(path_) << "#!/bin/sh\n" << body << "\n";
        chmod(path_.c_str(), 0755);
        log_ = dir_ + "/log";
        EXPECT_TRUE(job_log_open(log_));
    }
    ~Mailers()
    {
        test_clock_stop();
        job_log_close();
        mail_bounds() = saved_;
        for (const char* name : {"/sendmail", "/log", "/mails", "/ready", "/asked"})
            unlink((dir_ + name).c_str());
        rmdir(dir_.c_str());
    }
    int start(const std::string& address) { return start_mailer(path_, address, "subject: test\n\n"); }
    // Serves the mailers in the loop's way (a wait on the wake descriptor
    // for at most mailer_wait_ms()) until every one has ended and none
    // waits; false when the wake descriptor stays silent for a minute while
    // no time runs out, or the state does not come within many turns.
    bool run_out()
    {
        for (int turn = 0; turn < 10000; turn++) {
            serve_mailers();
            if (mailers_running() == 0 && mails_waiting() == 0)
                return true;
            struct pollfd p = {mailer_wake_fd(), POLLIN, 0};
            int wait = mailer_wait_ms();
            bool bounded = wait >= 0 && wait <= 60000;
            if (poll(&p, 1, bounded ? wait : 60000) == 0 && !bounded)
                return false;
        }
        return false;
    }
    // Serves the mailers as the loop does until done() holds; false when
    // the wake descriptor stays silent for a minute before.
    template <typename Done>
    bool serve_until(Done done)
    {
        for (serve_mailers(); !done(); serve_mailers()) {
            struct pollfd p = {mailer_wake_fd(), POLLIN, 0};
            if (poll(&p, 1, 60000) == 0)
                return false;
        }
        return true;
    }
    std::string log() const
    {
        std::ifstream f(log_);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string file(const char* name) const
    {
        std::ifstream f(dir_ + "/" + name);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    const std::string& dir() const { return dir_; }

private:
    MailBounds saved_ = mail_bounds();
    std::string dir_, path_, log_;
};

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// True when this process has no child left, not even one that ended and
// was not collected.
bool no_children()
{
    return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

}  // namespace

TEST(MailBounds, RunningWaitingAndDropped)
{
    // Mailers that never end, until their time (none at first) runs out.
    Mailers m("exec sleep infinity");
    struct Case {
        size_t at_once, waiting, mails;
        size_t running, queued, dropped;
    } cases[] = {
        {2, 1, 1, 1, 0, 0},
        {2, 1, 3, 2, 1, 0},
        {2, 1, 5, 2, 1, 2},
        {1, 0, 2, 1, 0, 1},
        {3, 4, 7, 3, 4, 0},
    };
    for (const Case& k : cases) {
        std::string name = std::to_string(k.mails) + " mails, " + std::to_string(k.at_once) + " at once, " +
                           std::to_string(k.waiting) + " waiting";
        mail_bounds() = {1000000, k.at_once, k.waiting};
        std::string before = m.log();
        size_t refused = 0;
        for (size_t i = 0; i < k.mails; i++)
            refused += m.start("ann" + std::to_string(i)) != 0;
        EXPECT_EQ(mailers_running(), k.running) << name;
        EXPECT_EQ(mails_waiting(), k.queued) << name;
        EXPECT_EQ(refused, k.dropped) << name;
        std::string told = m.log().substr(before.size());
        EXPECT_EQ(count(told, "dropped: " + std::to_string(k.at_once) + " mailers running and " +
                                  std::to_string(k.waiting) + " mails waiting.\n"),
                  k.dropped)
            << name << ": " << told;
        // Their time runs out: each one is ended and told, the waiting ones
        // start in their place and end the same way.
        mail_bounds().seconds = 0;
        EXPECT_TRUE(m.run_out()) << name;
        told = m.log().substr(before.size());
        EXPECT_EQ(count(told, " ended: the mail took longer than 0 seconds.\n"), k.running + k.queued)
            << name << ": " << told;
        EXPECT_TRUE(no_children()) << name;
    }
}

TEST(MailBounds, EndedMailersAreCollected)
{
    // Each mailer writes its address and ends: the wake descriptor alone
    // brings the program back to collect it.
    Mailers m("echo \"$2\" >> \"$(dirname \"$0\")/mails\"");
    mail_bounds() = {1000000, 2, 10};
    for (const char* to : {"ann", "bob", "cid", "dan", "eve"})
        ASSERT_EQ(m.start(to), 0) << to;
    EXPECT_EQ(mailers_running(), 2u);
    EXPECT_TRUE(m.run_out());
    EXPECT_TRUE(no_children());
    std::string mails = m.file("mails");
    for (const char* to : {"ann", "bob", "cid", "dan", "eve"})
        EXPECT_EQ(count(mails, std::string(to) + "\n"), 1u) << mails;
    EXPECT_EQ(m.log().find("ended"), std::string::npos) << m.log();
}

TEST(MailBounds, TheProgramsEndStartsWhatWaits)
{
    Mailers m("echo \"$2\" >> \"$(dirname \"$0\")/mails\"");
    mail_bounds() = {1000000, 1, 10};
    for (const char* to : {"ann", "bob", "cid"})
        ASSERT_EQ(m.start(to), 0) << to;
    EXPECT_EQ(mailers_running(), 1u);
    EXPECT_EQ(mails_waiting(), 2u);
    start_waiting_mails();
    EXPECT_EQ(mailers_running(), 3u);
    EXPECT_EQ(mails_waiting(), 0u);
    EXPECT_TRUE(m.run_out());
    std::string mails = m.file("mails");
    for (const char* to : {"ann", "bob", "cid"})
        EXPECT_EQ(count(mails, std::string(to) + "\n"), 1u) << mails;
}

// The bounds the programs run with, on the test clock: eight mailers at
// once and 64 mails waiting, past that a mail dropped; a mailer's time
// runs out at 300 s, and another waiting mail starts in each one's place,
// never more than eight running.
TEST(MailBounds, TheProgramsBounds)
{
    Mailers m("exec sleep infinity");
    constexpr time_t kStart = 1000000;
    test_clock_start(kStart);
    size_t refused = 0;
    for (size_t i = 0; i < kMailersAtOnce + kMailsWaiting + 1; i++)
        refused += m.start("ann" + std::to_string(i)) != 0;
    EXPECT_EQ(mailers_running(), 8u);
    EXPECT_EQ(mails_waiting(), 64u);
    EXPECT_EQ(refused, 1u);
    EXPECT_EQ(count(m.log(), "Mail for ann72 dropped: 8 mailers running and 64 mails waiting.\n"), 1u)
        << m.log();
    EXPECT_EQ(mailer_wait_ms(), 300000);
    test_clock_set(kStart + 299);
    serve_mailers();
    EXPECT_EQ(mailer_wait_ms(), 1000);
    EXPECT_EQ(m.log().find("ended"), std::string::npos) << m.log();
    // The first eight end (SIGTERM); as each is collected a waiting mail
    // starts.
    test_clock_set(kStart + 300);
    size_t most = 0;
    EXPECT_TRUE(m.serve_until([&] {
        most = std::max(most, mailers_running());
        return mails_waiting() == 56;
    })) << mails_waiting() << " waiting";
    EXPECT_EQ(most, 8u);
    EXPECT_EQ(mailers_running(), 8u);
    EXPECT_EQ(count(m.log(), " ended: the mail took longer than 300 seconds.\n"), 8u) << m.log();
    // The rest end at once.
    mail_bounds().seconds = 0;
    EXPECT_TRUE(m.run_out());
    EXPECT_TRUE(no_children());
}

// A mailer past its time is asked to end (SIGTERM); one that ignores that
// is sent SIGKILL 10 s later (on the test clock); each is collected. The
// mailers say they are ready once their SIGTERM is set up.
TEST(MailBounds, AMailerPastItsTimeIsAskedThenKilled)
{
    struct Case {
        const char* what;
        const char* body;
        bool ignores;
    } cases[] = {
        {"ends when asked",
         "d=$(dirname \"$0\")\nsleep infinity &\n"
         "trap 'kill $!; : > \"$d/asked\"; exit 0' TERM\n: > \"$d/ready\"\nwait",
         false},
        {"ignores SIGTERM", "trap '' TERM\n: > \"$(dirname \"$0\")/ready\"\nexec sleep infinity", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mailers m(c.body);
        constexpr time_t kStart = 1000000;
        test_clock_start(kStart);
        ASSERT_EQ(m.start("ann"), 0);
        test_clock_stop();
        std::string ready = m.dir() + "/ready";
        for (int turn = 0; turn < 60000 && access(ready.c_str(), F_OK) != 0; turn++)
            usleep(1000);
        ASSERT_EQ(access(ready.c_str(), F_OK), 0) << "the mailer did not start";
        test_clock_start(kStart);
        struct Step {
            time_t at;
            int wait_ms;   // mailer_wait_ms() after the mailers were served
            size_t ended;  // "ended" lines in the log
        } steps[] = {
            {299, 1000, 0},
            {300, 10000, 1},  // SIGTERM, told
            {309, 1000, 1},
            {310, -1, 1},  // SIGKILL: its end comes with a SIGCHLD
        };
        for (const Step& s : steps) {
            if (!c.ignores && s.at > 300)
                break;
            test_clock_set(kStart + s.at);
            serve_mailers();
            EXPECT_EQ(mailer_wait_ms(), s.wait_ms) << "at " << s.at << " s";
            EXPECT_EQ(count(m.log(), "Mailer for ann ended: the mail took longer than 300 seconds.\n"),
                      s.ended)
                << "at " << s.at << " s: " << m.log();
        }
        EXPECT_TRUE(m.serve_until([] { return mailers_running() == 0; })) << "the mailer still runs";
        EXPECT_TRUE(no_children());
        EXPECT_EQ(access((m.dir() + "/asked").c_str(), F_OK) == 0, !c.ignores);
    }
}
