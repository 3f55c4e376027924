// The group test the privilege module offers: a user's primary group, a
// group that lists the user (member names compared without blanks and
// backspaces around them), and the trimmed copy it compares; what the start
// does with a caller's stack limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/privilege.h"
#include "runtime/stack_limit.h"

namespace {

TEST(Privilege, TrimBlanks)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"pat", "pat"},        {"  pat  ", "pat"}, {"\bpat\b ", "pat"}, {" p a t ", "p a t"},
        {"\tpat", "\tpat"},    {"", ""},           {" \b ", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(TrimBlanks(c.in), c.out) << "[" << c.in << "]";
    EXPECT_STREQ(TrimBlanks(nullptr), "");
}

// The answers under the test's passwd and group files; what differs, as
// text. Run in a child with a mount namespace of its own.
std::string groupAnswers(const std::string& dir)
{
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "no mount namespace of its own";
    for (const char* file : {"passwd", "group"})
        if (mount((dir + "/" + file).c_str(), (std::string("/etc/") + file).c_str(), nullptr,
                  MS_BIND, nullptr) != 0)
            return std::string("/etc/") + file + " not replaced";
    struct Case {
        const char* what;
        uid_t uid;
        gid_t gid;
        int in;
    } cases[] = {
        {"primary group", 4242, 4242, 1},
        {"another user's primary group", 4243, 4242, 0},
        {"listed, with a backspace after the name", 4242, 4343, 1},
        {"listed, with a blank before the name", 4243, 4345, 1},
        {"a longer name that begins with the user's", 4242, 4344, 0},
        {"no such group", 4242, 4999, 0},
        {"no such user", 4999, 4242, 0},
    };
    std::string wrong;
    for (const Case& c : cases)
        if (UserInGroup(c.uid, c.gid) != c.in)
            wrong += std::string(c.what) + "; ";
    return wrong;
}

TEST(Privilege, UserInGroup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a mount namespace of its own needs root";
    char pattern[] = "/tmp/privilege_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    std::ofstream(dir + "/passwd") << "root:x:0:0::/root:/bin/sh\n"
                                      "pat:x:4242:4242::/:/bin/sh\n"
                                      "sam:x:4243:4346::/:/bin/sh\n";
    std::ofstream(dir + "/group") << "root:x:0:\n"
                                     "pat:x:4242:\n"
                                     "printers:x:4343:bob,pat\b\n"
                                     "others:x:4344:patrick\n"
                                     "spoolers:x:4345: sam\n";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(out[0]);
        std::string wrong = groupAnswers(dir);
        (void)!write(out[1], wrong.data(), wrong.size());
        _exit(0);
    }
    close(out[1]);
    std::string wrong;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        wrong.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(wrong, "");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const char* file : {"passwd", "group"})
        unlink((dir + "/" + file).c_str());
    rmdir(dir.c_str());
}

// A soft stack limit below what the program needs is raised to the usual
// size, or as far as the hard limit allows; a hard limit below the need is
// refused.
TEST(Privilege, StackLimitSteps)
{
    const rlim_t kib = 1024, inf = RLIM_INFINITY;
    struct Case {
        rlim_t soft, hard;
        StackStep step;
        rlim_t raised;
    } cases[] = {
        {8192 * kib, inf, StackStep::Enough, 0},
        {inf, inf, StackStep::Enough, 0},
        {1024 * kib, 1024 * kib, StackStep::Enough, 0},
        {64 * kib, inf, StackStep::Raise, 8192 * kib},
        {1023 * kib, 64 * 1024 * kib, StackStep::Raise, 8192 * kib},
        {64 * kib, 2048 * kib, StackStep::Raise, 2048 * kib},
        {64 * kib, 1024 * kib, StackStep::Raise, 1024 * kib},
        {64 * kib, 64 * kib, StackStep::Refuse, 0},
        {0, 1023 * kib, StackStep::Refuse, 0},
    };
    for (const Case& c : cases) {
        rlim_t raised = 0;
        struct rlimit limit = {c.soft, c.hard};
        EXPECT_EQ(StackStepFor(limit, &raised), c.step) << c.soft << ":" << c.hard;
        EXPECT_EQ(raised, c.raised) << c.soft << ":" << c.hard;
    }
}

}  // namespace
