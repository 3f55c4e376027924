// The locked rewrite: temporary files that killed writers left are removed
// at the next rewrite and nothing else is, a failed write names the
// system's reason, the file keeps its mode and owner, anything but a
// regular file in its place is refused at once, a rewrite with a bound
// takes only a file of root's with one link within it (checked and read
// through one descriptor), an flock that another process holds on the
// file stops nothing, and an editor's save between the rewrite's last look
// and its putting the new file in place is kept, with the change made on
// it (on a filesystem without exchange too, up to a last look).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <functional>
#include <sstream>
#include <string>
#include <cstddef>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "runtime/file_replace.h"
#include "runtime/nls.h"
#include "runtime/system_files.h"
#include "spine_support.h"

namespace {

class Replace : public ::testing::Test {
protected:
    void SetUp() override
    {
        NLSFillTable();
        char tmpl[] = "/tmp/replace-test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/printcap";
        Shown().clear();
    }
    void TearDown() override
    {
        for (const std::string& name : names())
            unlink((dir + "/" + name).c_str());
        rmdir(dir.c_str());
    }
    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir + "/" + name) << text;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> all;
        if (DIR* d = opendir(dir.c_str())) {
            while (struct dirent* e = readdir(d))
                if (e->d_name[0] != '.' || (e->d_name[1] != '\0' && std::string(e->d_name) != ".."))
                    all.push_back(e->d_name);
            closedir(d);
        }
        std::sort(all.begin(), all.end());
        return all;
    }
    static ReplaceChange append(const std::string& text)
    {
        return [text](const std::string& old, bool, std::string& out) {
            out = old + text;
            return true;
        };
    }
    std::string dir, path;
};

TEST_F(Replace, StaleTemporariesGoAtTheNextRewrite)
{
    write("printcap", "old\n");
    // What killed writers of this file leave, and names that only look alike.
    for (const char* name : {".printcap.Ab12Cd", ".printcap.zzzzzz", ".printcap.abc", ".printcap.abcdefg",
                             ".printcap.ab-cde", ".printcapx.abcdef", "printcap.abcdef",
                             ".bootptab.Ab12Cd", ".printcap.local"})
        write(name, "partial");
    mkdir((dir + "/.printcap.dir123").c_str(), 0755);
    ASSERT_EQ(ReplaceFile(path, append("new\n"), ReplaceOptions{}), REPLACE_DONE);
    rmdir((dir + "/.printcap.dir123").c_str());
    EXPECT_EQ(names(), (std::vector<std::string>{".bootptab.Ab12Cd", ".printcap.ab-cde", ".printcap.abc",
                                                  ".printcap.abcdefg", ".printcap.local",
                                                  ".printcapx.abcdef", "printcap",
                                                  "printcap.abcdef"}));
    // A change that writes nothing still clears them: it holds the lock.
    write(".printcap.Q9w8E7", "partial");
    auto keep = [](const std::string&, bool, std::string&) { return false; };
    EXPECT_EQ(ReplaceFile(path, keep, ReplaceOptions{}), REPLACE_DECLINED);
    std::vector<std::string> left = names();
    EXPECT_EQ(std::count(left.begin(), left.end(), ".printcap.Q9w8E7"), 0);
}

TEST_F(Replace, TemporaryNames)
{
    struct Case {
        const char* name;
        bool temporary;
    } cases[] = {
        {".printcap.Ab12Cd", true}, {".printcap.000000", true}, {".printcap.Ab12C", false},
        {".printcap.Ab12Cd7", false}, {".printcap.Ab 2Cd", false}, {".printcap.Ab.2Cd", false},
        {"printcap.Ab12Cd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsTemporaryName(c.name, ".printcap."), c.temporary) << c.name;
}

TEST_F(Replace, FailedWriteNamesTheReason)
{
    write("printcap", std::string(3000, 'x'));
    struct rlimit old, small;
    getrlimit(RLIMIT_FSIZE, &old);
    small = old;
    small.rlim_cur = 1000;
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    ReplaceResult r = ReplaceFile(path, append("more"), ReplaceOptions{});
    int err = errno;
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(r, REPLACE_NO_WRITE);
    EXPECT_EQ(err, EFBIG);
    EXPECT_EQ(names(), (std::vector<std::string>{"printcap"}));

    struct Case {
        int err;
        const char* text;
    } cases[] = {
        {ENOSPC, "ERROR: Cannot write to /etc/printcap. No space left on device\n"},
        {EROFS, "ERROR: Cannot write to /etc/printcap. Read-only file system\n"},
        {EACCES, "ERROR: Cannot write to /etc/printcap. Permission denied\n"},
        {0, "ERROR: Cannot write to /etc/printcap. Input/output error\n"},
    };
    for (const Case& c : cases) {
        Shown().clear();
        ShowWriteFailure("/etc/printcap", c.err, MESSAGE_ERROR, "R_P");
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0].text, c.text);
        EXPECT_EQ(Shown()[0].kind, MESSAGE_ERROR);
        EXPECT_EQ(Shown()[0].tag, "R_P");
    }
}

TEST_F(Replace, KeepsModeAndOwner)
{
    struct passwd* lp = getpwnam("lp");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
    struct Case {
        unsigned mode;
        uid_t owner;
        gid_t group;
    } cases[] = {{0600, lp->pw_uid, lp->pw_gid}, {0640, 0, lp->pw_gid}, {0644, 0, 0}};
    for (const Case& c : cases) {
        write("printcap", "old\n");
        chmod(path.c_str(), c.mode);
        chown(path.c_str(), c.owner, c.group);
        ASSERT_EQ(ReplaceFile(path, append("new\n"), ReplaceOptions{}), REPLACE_DONE);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.group);
    }
    // A file made by the rewrite: 0644, the writer's.
    unlink(path.c_str());
    ASSERT_EQ(ReplaceFile(path, append("new\n"), ReplaceOptions{}), REPLACE_DONE);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_uid, 0u);
}

TEST_F(Replace, OnlyARegularFileIsRewritten)
{
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a FIFO", [&] { mkfifo(path.c_str(), 0644); }},
        {"a link to /dev/zero", [&] { symlink("/dev/zero", path.c_str()); }},
        {"a directory", [&] { mkdir(path.c_str(), 0755); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        EXPECT_EQ(ReplaceFile(path, append("new\n"), ReplaceOptions{true, -1, false}),
                  REPLACE_REFUSED);
        EXPECT_EQ(LastPathRefusal().path, path);
        struct stat st;
        EXPECT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode));
        EXPECT_EQ(names(), (std::vector<std::string>{"printcap"}));
        if (S_ISDIR(st.st_mode))
            rmdir(path.c_str());
        else
            unlink(path.c_str());
    }
}

// With a bound, as in a folder another account controls: the old file is
// read only when it is a regular file of root's with a single link and no
// larger than the bound; anything else is left alone, unread, whatever
// the change would do.
TEST_F(Replace, ABoundTakesOnlyACheckedFileWithinIt)
{
    const size_t bound = 4999;
    struct Case {
        const char* what;
        std::function<void()> make;
        ReplaceResult result;
    } cases[] = {
        {"a file within the bound", [&] { write("printcap", std::string(bound, 'a')); },
         REPLACE_DONE},
        {"no file", [] {}, REPLACE_DONE},
        {"one byte more", [&] { write("printcap", std::string(bound + 1, 'a')); },
         REPLACE_REFUSED},
        {"a sparse file of 40 GB",
         [&] {
             write("printcap", "");
             ASSERT_EQ(truncate(path.c_str(), 40LL << 30), 0);
         },
         REPLACE_REFUSED},
        {"a file of another owner",
         [&] {
             write("printcap", "old\n");
             ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
         },
         REPLACE_REFUSED},
        {"a second link",
         [&] {
             write("printcap", "old\n");
             ASSERT_EQ(link(path.c_str(), (dir + "/other").c_str()), 0);
         },
         REPLACE_REFUSED},
        {"a link to a file within the bound",
         [&] {
             write("other", "old\n");
             ASSERT_EQ(symlink((dir + "/other").c_str(), path.c_str()), 0);
         },
         REPLACE_REFUSED},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }, REPLACE_REFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        struct stat before = {};
        bool there = lstat(path.c_str(), &before) == 0;
        bool asked = false;
        ReplaceOptions options{true, 0644, false, 0, 0, bound};
        EXPECT_EQ(ReplaceFile(path,
                              [&](const std::string&, bool, std::string& out) {
                                  asked = true;
                                  out = "new\n";
                                  return true;
                              },
                              options),
                  c.result);
        EXPECT_EQ(asked, c.result == REPLACE_DONE);
        struct stat after = {};
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        if (c.result == REPLACE_DONE) {
            EXPECT_EQ(after.st_size, 4);
        } else {
            // The same file, as it was.
            EXPECT_TRUE(there);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_size, before.st_size);
        }
        for (const std::string& name : names())
            EXPECT_TRUE(name == "printcap" || name == "other") << name;
        unlink(path.c_str());
        unlink((dir + "/other").c_str());
    }
}

TEST_F(Replace, AnFlockOnTheFileStopsNothing)
{
    write("printcap", "old\n");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        int fd = open(path.c_str(), O_RDONLY);
        (void)!::write(ready[1], fd >= 0 && flock(fd, LOCK_EX) == 0 ? "y" : "n", 1);
        for (;;)
            pause();
    }
    char held = 'n';
    close(ready[1]);
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    close(ready[0]);
    EXPECT_EQ(held, 'y');
    EXPECT_EQ(ReplaceFile(path, append("new\n"), ReplaceOptions{}), REPLACE_DONE);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "old\nnew\n");
}

// An editor that saves (a new file renamed into place, or a write into the
// file itself) after the rewrite's last look and before its new file is put
// in place: the editor's file is what the change is made on, never lost; one
// that keeps saving there keeps its file and the rewrite says so.
TEST_F(Replace, AnEditorsSaveBeforeThePutIsKept)
{
    struct Case {
        const char* what;
        const char* before;  // the file before the rewrite (null: none)
        bool inPlace;        // the editor writes into the file, not by rename
        int saves;           // the rounds in which the editor saves
        ReplaceResult result;
        std::string text;
    } cases[] = {
        {"a save by rename", "old\n", false, 1, REPLACE_DONE, "edit 1\nnew\n"},
        {"two saves by rename", "old\n", false, 2, REPLACE_DONE, "edit 2\nnew\n"},
        {"a write in place", "old\n", true, 1, REPLACE_DONE, "old\nedit 1\nnew\n"},
        {"a save where there was no file", nullptr, false, 1, REPLACE_DONE, "edit 1\nnew\n"},
        {"a save at every round", "old\n", false, 100, REPLACE_CHANGED, "edit 5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(path.c_str());
        if (c.before != nullptr)
            write("printcap", c.before);
        int rounds = 0;
        SetBeforePutInPlaceForTest([&]() {
            if (++rounds > c.saves)
                return;
            std::string line = "edit " + std::to_string(rounds) + "\n";
            if (c.inPlace) {
                std::ofstream(path, std::ios::app) << line;
            } else {
                write("saved", line);
                ASSERT_EQ(rename((dir + "/saved").c_str(), path.c_str()), 0);
            }
        });
        ReplaceResult r = ReplaceFile(path, append("new\n"), ReplaceOptions{});
        SetBeforePutInPlaceForTest(nullptr);
        EXPECT_EQ(r, c.result);
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), c.text);
        // Neither the old file nor a new one is left beside it.
        EXPECT_EQ(names(), std::vector<std::string>{"printcap"});
    }
}

// Refuses renameat2 with flags in this process from now on, as a
// filesystem without exchange does (EINVAL); plain renames still work.
bool withoutExchange()
{
    const unsigned flagsWord = offsetof(struct seccomp_data, args[4]) +
                               (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0);
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, flagsWord),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {(unsigned short)(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// On a filesystem that cannot exchange, the rewrite renames as before,
// after a last look: an editor's save before it is still taken up.
TEST_F(Replace, WithoutExchangeAPlainRename)
{
    struct Case {
        const char* what;
        const char* before;  // null: no file
        bool save;           // an editor saves by rename before the put
        std::string text;
    } cases[] = {
        {"a file", "old\n", false, "old\nnew\n"},
        {"no file", nullptr, false, "new\n"},
        {"a save before the put", "old\n", true, "edit\nnew\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(path.c_str());
        if (c.before != nullptr)
            write("printcap", c.before);
        pid_t child = fork();
        if (child == 0) {
            SetBeforePutInPlaceForTest([&]() {
                if (!c.save)
                    return;
                write("saved", "edit\n");
                (void)!rename((dir + "/saved").c_str(), path.c_str());
                SetBeforePutInPlaceForTest(nullptr);
            });
            _exit(!withoutExchange() ? 2
                  : ReplaceFile(path, append("new\n"), ReplaceOptions{}) == REPLACE_DONE ? 0
                                                                                           : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), c.text);
        EXPECT_EQ(names(), std::vector<std::string>{"printcap"});
    }
}

}  // namespace

namespace {

// What an editor does to the printcap at one step of a rewrite.
enum Save {
    BY_RENAME,   // the current text and a line, in a new file renamed over it
    IN_PLACE,    // a line appended to the file itself
    SET_BACK,    // the text rewritten in place in capitals, its times set back
    LINK_MOVED,  // the link "printcap" replaced by one to a new file of cm/
};

struct Action {
    ReplaceStep at;
    Save how;
    const char* line;
};

class ReplaceSteps : public Replace {
protected:
    std::string text(const std::string& name) const
    {
        std::ifstream in(dir + "/" + name);
        std::stringstream out;
        out << in.rdbuf();
        return out.str();
    }
    void save(Save how, const char* line)
    {
        switch (how) {
        case BY_RENAME:
            write("saved", text("printcap") + line);
            ASSERT_EQ(rename((dir + "/saved").c_str(), path.c_str()), 0);
            break;
        case IN_PLACE:
            std::ofstream(path, std::ios::app) << line;
            break;
        case SET_BACK: {
            struct stat st;
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            std::string upper = text("printcap");
            for (char& c : upper)
                c = (char)toupper((unsigned char)c);
            int fd = open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(pwrite(fd, upper.data(), upper.size(), 0), (ssize_t)upper.size());
            struct timespec times[2] = {st.st_atim, st.st_mtim};
            ASSERT_EQ(futimens(fd, times), 0);
            close(fd);
            break;
        }
        case LINK_MOVED:
            std::ofstream(dir + "/cm/v2") << line;
            ASSERT_EQ(symlink("cm/v2", (dir + "/link").c_str()), 0);
            ASSERT_EQ(rename((dir + "/link").c_str(), path.c_str()), 0);
            break;
        }
    }
    // Makes each action once, at the first time its step comes.
    std::function<void(ReplaceStep)> actions(const std::vector<Action>& list)
    {
        auto done = std::make_shared<std::vector<bool>>(list.size(), false);
        return [this, list, done](ReplaceStep at) {
            for (size_t i = 0; i < list.size(); i++)
                if (list[i].at == at && !(*done)[i]) {
                    (*done)[i] = true;
                    save(list[i].how, list[i].line);
                }
        };
    }
    // The texts of the files kept beside the printcap.
    std::vector<std::string> kept() const
    {
        std::vector<std::string> texts;
        for (const std::string& name : names())
            if (name.rfind("printcap.kept-", 0) == 0)
                texts.push_back(text(name));
        return texts;
    }
    // Every name but the printcap and the files kept beside it.
    std::vector<std::string> others() const
    {
        std::vector<std::string> left;
        for (const std::string& name : names())
            if (name != "printcap" && name.rfind("printcap.kept-", 0) != 0 && name != "cm")
                left.push_back(name);
        return left;
    }
    size_t shownWith(const char* words) const
    {
        size_t n = 0;
        for (const auto& m : Shown())
            n += m.text.find(words) != std::string::npos;
        return n;
    }
    void clean()
    {
        for (const std::string& name : names())
            if (name != "cm")
                unlink((dir + "/" + name).c_str());
        write("printcap", "old\n");
        Shown().clear();
    }
};

// The change of these tests: its line taken out wherever it stands and
// put at the end, as a queue's block is replaced.
ReplaceChange lineAtEnd(const std::string& line)
{
    return [line](const std::string& old, bool, std::string& out) {
        out = old;
        for (size_t at; (at = out.find(line)) != std::string::npos;)
            out.erase(at, line.size());
        out += line;
        return true;
    };
}

constexpr const char* kKeptWords = "it is kept as";
constexpr const char* kPutBackWords = "is back in its place";

// An editor's save at each step of putting the new file in place: every
// text saved stays, in place (with the change made on it) or beside under
// the name a message gives; nothing else is left.
TEST_F(ReplaceSteps, ASaveAtEachStepIsKept)
{
    struct Case {
        const char* what;
        std::vector<Action> saves;
        std::string text;                // the printcap afterwards
        std::vector<std::string> beside;  // the texts kept beside it
    } cases[] = {
        {"rewritten in place, same size, times set back, before the exchange",
         {{REPLACE_STEP_BEFORE_PUT, SET_BACK, ""}},
         "OLD\nnew\n",
         {}},
        {"by rename on the new file after the exchange",
         {{REPLACE_STEP_EXCHANGED, BY_RENAME, "late\n"}},
         "old\nlate\nnew\n",
         {}},
        {"a save taken out, then one by rename on the new file",
         {{REPLACE_STEP_BEFORE_PUT, BY_RENAME, "edit\n"},
          {REPLACE_STEP_EXCHANGED, BY_RENAME, "late\n"}},
         "old\nedit\nnew\n",
         {"old\nnew\nlate\n"}},
        {"a save taken out, then one written into the new file",
         {{REPLACE_STEP_BEFORE_PUT, BY_RENAME, "edit\n"},
          {REPLACE_STEP_EXCHANGED, IN_PLACE, "late\n"}},
         "old\nedit\nnew\n",
         {"old\nnew\nlate\n"}},
        {"a save taken out, then one by rename on it once it is back",
         {{REPLACE_STEP_BEFORE_PUT, BY_RENAME, "edit\n"},
          {REPLACE_STEP_PUT_BACK, BY_RENAME, "late\n"}},
         "old\nedit\nlate\nnew\n",
         {}},
        {"a save taken out, then one written into it once it is back",
         {{REPLACE_STEP_BEFORE_PUT, BY_RENAME, "edit\n"},
          {REPLACE_STEP_PUT_BACK, IN_PLACE, "late\n"}},
         "old\nedit\nlate\nnew\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        SetReplaceStepForTest(actions(c.saves));
        ReplaceResult r = ReplaceFile(path, lineAtEnd("new\n"), ReplaceOptions{});
        SetReplaceStepForTest(nullptr);
        EXPECT_EQ(r, REPLACE_DONE);
        EXPECT_EQ(text("printcap"), c.text);
        EXPECT_EQ(kept(), c.beside);
        EXPECT_EQ(shownWith(kKeptWords), c.beside.size());
        EXPECT_EQ(others(), std::vector<std::string>{});
    }
}

// A rewrite killed at each step (and maybe a save after it): the next
// rewrite, one that changes nothing, removes only the killed one's own
// files and the one it read; a save its exchange took out goes back in
// place where the killed one's file stands as it wrote it, else it is kept
// beside; either is said.
TEST_F(ReplaceSteps, AKilledRewriteLosesNoSave)
{
    struct Case {
        const char* what;
        std::vector<Action> saves;  // made while the rewrite runs
        ReplaceStep killedAt;
        std::vector<Action> later;  // made once it was killed (step not looked at)
        std::string text;
        std::vector<std::string> beside;
        size_t putBack;  // messages that a save is back in place
    } cases[] = {
        {"before the exchange, a save made", {{REPLACE_STEP_BEFORE_PUT, BY_RENAME, "edit\n"}},
         REPLACE_STEP_BEFORE_PUT, {}, "old\nedit\n", {}, 0},
        {"after the exchange, no save", {}, REPLACE_STEP_EXCHANGED, {}, "old\nnew\n", {}, 0},
        {"after the exchange that took out a save",
         {{REPLACE_STEP_BEFORE_PUT, BY_RENAME, "edit\n"}}, REPLACE_STEP_EXCHANGED, {},
         "old\nedit\n", {}, 1},
        {"after the exchange that took out a file rewritten in place, times set back",
         {{REPLACE_STEP_BEFORE_PUT, SET_BACK, ""}}, REPLACE_STEP_EXCHANGED, {}, "OLD\n", {}, 1},
        {"after the exchange that took out a save, then a save on its file",
         {{REPLACE_STEP_BEFORE_PUT, BY_RENAME, "edit\n"}}, REPLACE_STEP_EXCHANGED,
         {{REPLACE_STEP_BEFORE_PUT, BY_RENAME, "late\n"}}, "old\nnew\nlate\n", {"old\nedit\n"},
         0},
        {"after putting back a save, its own file out",
         {{REPLACE_STEP_BEFORE_PUT, BY_RENAME, "edit\n"}}, REPLACE_STEP_PUT_BACK, {},
         "old\nedit\n", {}, 0},
        {"after putting back a save, a save on its file out",
         {{REPLACE_STEP_BEFORE_PUT, BY_RENAME, "edit\n"},
          {REPLACE_STEP_EXCHANGED, BY_RENAME, "late\n"}},
         REPLACE_STEP_PUT_BACK, {}, "old\nedit\n", {"old\nnew\nlate\n"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        pid_t child = fork();
        if (child == 0) {
            auto saves = actions(c.saves);
            SetReplaceStepForTest([&](ReplaceStep at) {
                saves(at);
                if (at == c.killedAt)
                    _exit(0);  // as a kill: nothing of the rewrite runs on
            });
            ReplaceFile(path, lineAtEnd("new\n"), ReplaceOptions{});
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not killed at its step";
        for (const Action& a : c.later)
            save(a.how, a.line);
        auto keep = [](const std::string&, bool, std::string&) { return false; };
        EXPECT_EQ(ReplaceFile(path, keep, ReplaceOptions{}), REPLACE_DECLINED);
        EXPECT_EQ(text("printcap"), c.text);
        EXPECT_EQ(kept(), c.beside);
        EXPECT_EQ(shownWith(kKeptWords), c.beside.size());
        EXPECT_EQ(shownWith(kPutBackWords), c.putBack);
        EXPECT_EQ(others(), std::vector<std::string>{});
    }
}

// A printcap kept as a link that configuration management replaces with a
// link to a new file while the rewrite runs: the change lands in the file
// the link names afterwards.
TEST_F(ReplaceSteps, ALinkMovedMeanwhileIsFollowed)
{
    struct Case {
        const char* what;
        ReplaceStep at;
    } cases[] = {
        {"before the exchange", REPLACE_STEP_BEFORE_PUT},
        {"after the exchange", REPLACE_STEP_EXCHANGED},
    };
    ASSERT_EQ(mkdir((dir + "/cm").c_str(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        unlink(path.c_str());
        unlink((dir + "/cm/v2").c_str());
        std::ofstream(dir + "/cm/v1") << "old\n";
        ASSERT_EQ(symlink("cm/v1", path.c_str()), 0);
        SetReplaceStepForTest(actions({{c.at, LINK_MOVED, "managed\n"}}));
        ReplaceOptions follow;
        follow.followLink = true;
        ReplaceResult r = ReplaceFile(path, lineAtEnd("new\n"), follow);
        SetReplaceStepForTest(nullptr);
        EXPECT_EQ(r, REPLACE_DONE);
        char target[64] = {};
        EXPECT_GT(readlink(path.c_str(), target, sizeof target - 1), 0);
        EXPECT_STREQ(target, "cm/v2");
        EXPECT_EQ(text("cm/v2"), "managed\nnew\n");
    }
    for (const char* name : {"cm/v1", "cm/v2"})
        unlink((dir + "/" + name).c_str());
    rmdir((dir + "/cm").c_str());
}

// An editor that saves at every round: once every round found the file
// changed, the rewrite is done when what the file holds then carries the
// change (a save made on the rewrite's own file), and not otherwise.
TEST_F(ReplaceSteps, TheVerdictReadsTheFile)
{
    struct Case {
        const char* what;
        ReplaceStep at;  // where the editor saves by rename, every round
        ReplaceResult result;
    } cases[] = {
        {"saves made on the rewrite's file", REPLACE_STEP_EXCHANGED, REPLACE_DONE},
        {"saves made before each exchange", REPLACE_STEP_BEFORE_PUT, REPLACE_CHANGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        int saves = 0;
        SetReplaceStepForTest([&](ReplaceStep at) {
            if (at != c.at)
                return;
            std::string line = "edit " + std::to_string(++saves) + "\n";
            // Before the exchange, the editor's text is the one it opened.
            if (at == REPLACE_STEP_BEFORE_PUT)
                write("printcap", "old\n");
            save(BY_RENAME, line.c_str());
        });
        ReplaceOptions options;
        options.carried = [](const std::string& text) {
            return text.find("new\n") != std::string::npos;
        };
        ReplaceResult r = ReplaceFile(path, lineAtEnd("new\n"), options);
        SetReplaceStepForTest(nullptr);
        EXPECT_EQ(r, c.result);
        EXPECT_GT(saves, 1);
        EXPECT_EQ(others(), std::vector<std::string>{});
    }
}

}  // namespace
