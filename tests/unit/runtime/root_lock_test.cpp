// Root's locks: a 0600 file of root's in a state directory of root's that
// no link can stand for; a lock another process holds is waited for within
// the bound (300 s, on a test clock), which names the holder (and the
// process then knows it went without); nested locks take it once. Folders of the state directory get
// the mode asked for whatever the umask, and root closes one left more
// open.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/nls.h"
#include "runtime/root_lock.h"
#include "spine_support.h"
#include "tests/unit/test_clock.h"

namespace {

class Lock : public ::testing::Test {
protected:
    void SetUp() override
    {
        NLSFillTable();
        ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
        before = StateDirectory();
        char pattern[] = "/tmp/root-lock-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base = pattern;
        state = base + "/corvane";
        SetStateDirectoryForTest(state.c_str());
        Shown().clear();
    }
    void TearDown() override
    {
        SetStateDirectoryForTest(before.c_str());
        (void)!std::system(("rm -rf '" + base + "'").c_str());
    }
    std::string before, base, state;
};

// A child that takes the lock and holds it until it is killed.
pid_t holdInChild(const char* name)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        RootLock lock(name, 1, 1);
        (void)!write(ready[1], lock.ok() ? "y" : "n", 1);
        while (lock.ok())
            pause();
        _exit(1);
    }
    char answer = 'n';
    close(ready[1]);
    bool held = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
    return held ? pid : -1;
}

TEST_F(Lock, RootsOwnFile)
{
    {
        RootLock lock(STORE_LOCK);
        EXPECT_TRUE(lock.ok());
        RootLock nested(STORE_LOCK);
        EXPECT_TRUE(nested.ok());
    }
    struct stat st;
    ASSERT_EQ(lstat((state + "/" + STORE_LOCK).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);
    ASSERT_EQ(lstat(state.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_TRUE(Shown().empty());
}

// Whatever the umask of the command that makes them, the state directory
// is readable by all and the lock file root's alone; root closes a lock
// file left more open.
TEST_F(Lock, ModesWhateverTheUmask)
{
    for (mode_t mask : {0077, 0}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        (void)!std::system(("rm -rf '" + state + "'").c_str());
        mode_t before = umask(mask);
        bool taken = RootLock(STORE_LOCK).ok();
        umask(before);
        EXPECT_TRUE(taken);
        struct stat st;
        ASSERT_EQ(lstat(state.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
        ASSERT_EQ(lstat((state + "/" + STORE_LOCK).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    EXPECT_TRUE(Shown().empty()) << ShownText();
    // A lock file an earlier release left open to others is closed.
    for (mode_t left : {0644, 0604, 0640, 0660}) {
        SCOPED_TRACE("left " + std::to_string(left));
        ASSERT_EQ(chmod((state + "/" + STORE_LOCK).c_str(), left), 0);
        EXPECT_TRUE(RootLock(STORE_LOCK).ok());
        struct stat st;
        ASSERT_EQ(lstat((state + "/" + STORE_LOCK).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

TEST_F(Lock, HeldElsewhereTheWaitEndsAndNamesTheHolder)
{
    pid_t holder = holdInChild(REWRITE_LOCK);
    ASSERT_GT(holder, 0);
    {
        RootLock lock(REWRITE_LOCK, 1, 0);
        EXPECT_FALSE(lock.ok());
    }
    std::string path = state + "/" + REWRITE_LOCK, pid = std::to_string(holder);
    std::string text = ShownText();
    EXPECT_NE(text.find("Waiting up to 1 seconds for the lock " + path + ", which process " + pid +
                        " holds.\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("ERROR: The lock " + path + " is still held by process " + pid +
                        " after 1 seconds.\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(RootLockFailed());
    // Another lock is not held by it.
    EXPECT_TRUE(RootLock(STORE_LOCK, 1, 0).ok());
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(RootLock(REWRITE_LOCK, 1, 0).ok());
}

// The clock's seconds at each message shown.
std::vector<double>& shownAt()
{
    static std::vector<double> at;
    return at;
}
void showWithClock(const char* text, int kind, const char* tag, const char* extra)
{
    shownAt().push_back(test_clock_now());
    test_show_message(text, kind, tag, extra);
}

// The commands' wait for a held lock on the test clock, which only the
// waits between tries move on: it says so at the notice's time, and gives
// up at the first try at or past its bound.
TEST_F(Lock, TheWaitForAHeldLockLastsItsBound)
{
    pid_t holder = holdInChild(STORE_LOCK);
    ASSERT_GT(holder, 0);
    constexpr time_t kStart = 1000000;
    shownAt().clear();
    SetMessageSink(showWithClock);
    test_clock_start(kStart);
    bool taken = RootLock(STORE_LOCK).ok();
    double gaveUp = test_clock_now() - kStart;
    test_clock_stop();
    SetMessageSink(test_show_message);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_FALSE(taken);
    EXPECT_GE(gaveUp, 300.0);
    EXPECT_LT(gaveUp, 300.025) << "a try after the bound";
    ASSERT_EQ(Shown().size(), 2u) << ShownText();
    std::string path = state + "/" + STORE_LOCK, pid = std::to_string(holder);
    EXPECT_EQ(Shown()[0].text,
              "Waiting up to 300 seconds for the lock " + path + ", which process " + pid + " holds.\n");
    EXPECT_GE(shownAt()[0] - kStart, 2.0);
    EXPECT_LT(shownAt()[0] - kStart, 2.025);
    EXPECT_EQ(Shown()[1].text, "ERROR: The lock " + path + " is still held by process " + pid +
                                   " after 300 seconds.\n");
}

TEST_F(Lock, FoldersGetTheirModeAndRootClosesThem)
{
    struct Case {
        const char* what;
        int existing;  // the folder's mode before; 0: none (nor the state directory)
        int asked;
        int mode;      // after
        mode_t mask;   // the umask it is made under
    } cases[] = {
        {"made root's alone", 0, 0700, 0700, 022},
        {"made readable by all", 0, 0755, 0755, 022},
        {"made readable by all under umask 077", 0, 0755, 0755, 077},
        {"made root's alone under umask 077", 0, 0700, 0700, 077},
        {"made under umask 0", 0, 0700, 0700, 0},
        {"left readable by all", 0755, 0700, 0700, 022},
        {"left searchable by all", 0711, 0700, 0700, 022},
        {"root's alone, asked more open", 0700, 0755, 0700, 022},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)!std::system(("rm -rf '" + state + "'").c_str());
        if (c.existing != 0) {
            ASSERT_EQ(mkdir(state.c_str(), 0755), 0);
            ASSERT_EQ(mkdir((state + "/unfinished").c_str(), 0), 0);
            ASSERT_EQ(chmod((state + "/unfinished").c_str(), (mode_t)c.existing), 0);
        }
        mode_t before = umask(c.mask);
        int fd = OpenStateSubdirectory("unfinished", true, c.asked);
        umask(before);
        ASSERT_GE(fd, 0);
        close(fd);
        struct stat st;
        ASSERT_EQ(lstat((state + "/unfinished").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, (unsigned)c.mode);
        // The state directory, made with it or before, is readable by all.
        ASSERT_EQ(lstat(state.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
    }
}

TEST_F(Lock, StateDirectoryNotAsMadeIsRefused)
{
    struct Case {
        const char* what;
        std::string make;  // shell command that puts something at the state directory
    } cases[] = {
        {"a link to another folder", "mkdir -p '" + base + "/other' && ln -s other '" + state + "'"},
        {"a folder others can write", "mkdir -m 0777 '" + state + "'"},
        {"a folder of another owner", "mkdir '" + state + "' && chown 65534 '" + state + "'"},
        {"a file", "touch '" + state + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(std::system(c.make.c_str()), 0);
        Shown().clear();
        EXPECT_FALSE(RootLock(STORE_LOCK, 1, 0).ok());
        EXPECT_NE(ShownText().find("ERROR: The lock " + state + "/" + STORE_LOCK +
                                   " cannot be taken."),
                  std::string::npos)
            << ShownText();
        (void)!std::system(("rm -rf '" + state + "' '" + base + "/other'").c_str());
    }
}

}  // namespace
