// The mailers' bounds: a few run at once and the other mails wait, past
// the room to wait a mail is dropped and logged, a mailer past its time is
// ended and logged, the program's end starts what still waits, and every
// mailer is collected when it ends, with nothing else to wake the program.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "printpath/common/job_log.h"
#include "printpath/common/mailer.h"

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
        job_log_close();
        mail_bounds() = saved_;
        for (const char* name : {"/sendmail", "/log", "/mails"})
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
