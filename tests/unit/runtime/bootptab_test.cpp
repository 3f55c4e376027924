// BOOTP entries: checked fields, the duplicate test, the template, and the
// rewrite that keeps the file's mode and never leaves it half-written.
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/bootptab.h"
#include "runtime/nls.h"
#include "runtime/root_lock.h"
#include "runtime/system_files.h"
#include "spine_support.h"

namespace {

class Bootptab : public ::testing::Test {
protected:
    void SetUp() override
    {
        NLSFillTable();
        dir = "/tmp/spine_bootp_" + std::to_string(getpid());
        mkdir(dir.c_str(), 0700);
        table = dir + "/bootptab";
        tmpl = dir + "/template";
        unlink(table.c_str());
        unlink(tmpl.c_str());
        SetBootptabPathForTest(table.c_str(), tmpl.c_str());
        Shown().clear();
    }
    void TearDown() override
    {
        SetBootptabPathForTest(nullptr, nullptr);
        unlink(table.c_str());
        unlink(tmpl.c_str());
        rmdir(dir.c_str());
    }
    static std::string read(const std::string& p)
    {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void write(const std::string& p, const std::string& text)
    {
        std::ofstream(p) << text;
    }
    bool add(const char* host, const char* hw = "080020FF00AA")
    {
        return AddBootptabEntry(host, "ethernet", hw, "10.0.0.1", "255.255.255.0");
    }
    std::string dir, table, tmpl;
    const std::string entry =
        "\nlocalhost:ht=ethernet:ha=080020FF00AA:ip=127.0.0.1:sm=255.255.255.0:gw=10.0.0.1:\n";
};

TEST_F(Bootptab, AppendsKeepingModeAndCommentsDoNotCount)
{
    write(table, "# localhost in a comment\nother:ht=1:\n");
    chmod(table.c_str(), 0640);
    EXPECT_FALSE(add("localhost"));
    EXPECT_EQ(read(table), "# localhost in a comment\nother:ht=1:\n" + entry);
    struct stat st;
    stat(table.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(Shown().empty());
}

// A table whose last line goes on (a backslash, no line end) gets the entry
// on a line of its own, after a blank one, so that it is no part of the
// entry before; any other ending is kept as it was.
TEST_F(Bootptab, TheEntryStartsALineOfItsOwn)
{
    struct Case {
        const char* label;
        std::string before;
        std::string after;
    } cases[] = {
        {"a line end last", "other:ht=1:\n", "other:ht=1:\n" + entry},
        {"no line end last", "other:ht=1:", "other:ht=1:" + entry},
        {"a backslash last", "other:\\", "other:\\\n" + entry},
        {"a backslash and blanks last", "other:\\ \r", "other:\\ \r\n" + entry},
        {"a backslash with NULs before it", std::string("pr\0\0r\0\\", 7),
         std::string("pr\0\0r\0\\\n", 8) + entry},
        {"a backslash and a line end last", "other:\\\n", "other:\\\n" + entry},
    };
    for (const Case& c : cases) {
        write(table, c.before);
        EXPECT_FALSE(add("localhost")) << c.label;
        const std::string after = read(table);
        EXPECT_EQ(after, c.after) << c.label;
        EXPECT_TRUE(BootptabTextHasHost(after, "localhost")) << c.label;
    }
}

TEST_F(Bootptab, DuplicatesAreRefused)
{
    write(table, "localhost10:ht=1:\n\nlocalhost:ht=1:\n");
    EXPECT_TRUE(add("localhost"));
    EXPECT_EQ(Shown().back().text, "ERROR: Hostname localhost is already in bootptab\n");
    EXPECT_EQ(Shown().back().tag, "duplicateBootpEntry");
    EXPECT_EQ(read(table), "localhost10:ht=1:\n\nlocalhost:ht=1:\n");
}

TEST_F(Bootptab, CreatedFromTheTemplate)
{
    write(tmpl, "# template\n");
    EXPECT_FALSE(add("localhost"));
    EXPECT_EQ(read(table), "# template\n" + entry);
    EXPECT_EQ(read(tmpl), "# template\n");
}

TEST_F(Bootptab, NoTableAndNoTemplate)
{
    EXPECT_TRUE(add("localhost"));
    EXPECT_EQ(Shown().back().text, "ERROR: Cannot open " + table + "\n");
    EXPECT_NE(access(table.c_str(), F_OK), 0);
}

TEST_F(Bootptab, EmptyTableTakesTheTemplate)
{
    // An empty table may be one a killed run created before its rewrite.
    write(table, "");
    write(tmpl, "# template\n");
    EXPECT_FALSE(add("localhost"));
    EXPECT_EQ(read(table), "# template\n" + entry);
    // Without a template an empty table just takes the entry.
    write(table, "");
    unlink(tmpl.c_str());
    EXPECT_FALSE(add("localhost"));
    EXPECT_EQ(read(table), entry);
}

// The table and the template as the rule for system files takes them: a
// FIFO, or a template out of reach, is refused and named; nothing is
// written and nothing waits.
TEST_F(Bootptab, WhatIsNoFileIsRefused)
{
    struct Case {
        const char* what;
        const std::string& path;
        std::string said;
    } cases[] = {
        {"a FIFO as the table", table, "ERROR: " + table + " was refused: " + table},
        {"a FIFO as the template", tmpl, "ERROR: " + tmpl + " was refused: " + tmpl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shown().clear();
        ASSERT_EQ(mkfifo(c.path.c_str(), 0644), 0);
        EXPECT_TRUE(add("localhost"));
        ASSERT_EQ(Shown().size(), 2u);
        EXPECT_EQ(Shown()[0].text.compare(0, c.said.size(), c.said), 0) << Shown()[0].text;
        EXPECT_EQ(Shown()[1].text, "ERROR: Cannot open " + table + "\n");
        struct stat st;
        ASSERT_EQ(lstat(c.path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(access(c.path == table ? tmpl.c_str() : table.c_str(), F_OK), -1);
        unlink(c.path.c_str());
    }
}

// The table kept as a link: followed into a folder of root's as the
// printcap is (the entry goes to the file it names, the link stays); one
// into another account's folder is refused, naming that folder, and the
// file there stays as it was.
TEST_F(Bootptab, ALinkIsFollowedByTheRule)
{
    const std::string kept = dir + "/kept";
    const std::string real = kept + "/bootptab";
    struct Case {
        const char* what;
        uid_t owner;      // of the folder the link leads into
        std::string said;  // the first message ("": none)
        std::string after;
    } cases[] = {
        {"into a folder of root's", 0, "", "# site\n" + entry},
        {"into another account's folder", 4000000,
         "ERROR: " + table + " was refused: " + kept + ", on its way, belongs to 4000000",
         "# site\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(mkdir(kept.c_str(), 0755), 0);
        write(real, "# site\n");
        ASSERT_EQ(chown(kept.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(symlink(real.c_str(), table.c_str()), 0);
        Shown().clear();
        EXPECT_EQ(add("localhost"), !c.said.empty());
        if (c.said.empty())
            EXPECT_EQ(Shown().size(), 0u);
        else
            EXPECT_EQ(Shown().at(0).text.compare(0, c.said.size(), c.said), 0)
                << Shown()[0].text;
        EXPECT_EQ(read(real), c.after);
        struct stat st;
        ASSERT_EQ(lstat(table.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        unlink(table.c_str());
        unlink(real.c_str());
        rmdir(kept.c_str());
    }
}

// A rewrite lock that cannot be taken says so, and nothing more is said.
TEST_F(Bootptab, ABrokenLockSaysSoAlone)
{
    write(table, "# site\n");
    const std::string lock = StateDirectory() + "/" + REWRITE_LOCK;
    unlink(lock.c_str());
    ASSERT_EQ(mkdir(lock.c_str(), 0700), 0);
    EXPECT_TRUE(add("localhost"));
    rmdir(lock.c_str());
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text.compare(0, 15, "ERROR: The lock"), 0) << Shown()[0].text;
    EXPECT_EQ(read(table), "# site\n");
}

TEST_F(Bootptab, FailedWriteNamesTheReasonAndKeepsTheTable)
{
    std::string old = "# big table\n" + std::string(3000, '#') + "\n";
    write(table, old);
    write(dir + "/.bootptab.Xy12Zw", "left by a killed run");
    struct rlimit saved, small;
    getrlimit(RLIMIT_FSIZE, &saved);
    small = saved;
    small.rlim_cur = 1000;
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    bool failed = add("localhost");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_TRUE(failed);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, "ERROR: Cannot write to " + table + ". File too large\n");
    EXPECT_EQ(Shown()[0].kind, MESSAGE_INFO);
    EXPECT_EQ(read(table), old);
    EXPECT_NE(access((dir + "/.bootptab.Xy12Zw").c_str(), F_OK), 0);
}

TEST_F(Bootptab, FieldsAreChecked)
{
    write(table, "");
    struct Case {
        const char* host;
        const char* hw;
        const char* text;
    } cases[] = {
        {"localhost", "08:00:20", "The character : in the string 08:00:20 is not valid for the tag bootp_hwaddr.\n"},
        {"localhost", "08#00", "The character # in the string 08#00 is not valid for the tag bootp_hwaddr.\n"},
        // The refused line feed writes no line of its own: "?" for the
        // character, the typed value as every message shows outside text.
        {"local\nhost", "0800",
         "The character ? in the string local\\x0ahost is not valid for the tag network_host.\n"},
        {"../etc", "0800", "The character . in the string ../etc is not valid for the tag network_host.\n"},
        {"no-such-host.invalid", "0800", "ERROR: Invalid hostname no-such-host.invalid.\n"},
    };
    for (auto& c : cases) {
        Shown().clear();
        EXPECT_TRUE(add(c.host, c.hw)) << c.text;
        ASSERT_FALSE(Shown().empty());
        EXPECT_EQ(Shown().back().text, c.text);
        EXPECT_EQ(Shown().back().kind, MESSAGE_INFO);
    }
    EXPECT_EQ(read(table), "");
}

TEST_F(Bootptab, OverLongEntriesAreRefused)
{
    write(table, "");
    std::string hw(1100, 'A');
    EXPECT_TRUE(add("localhost", hw.c_str()));
    EXPECT_EQ(Shown().back().text,
              "The string " + hw + " is too long for the tag bootp_hwaddr.\n");
    EXPECT_EQ(read(table), "");
    char* text = FormatBootptabEntry("h", "t", "a", "1.2.3.4", "g", "s");
    EXPECT_STREQ(text, "\nh:ht=t:ha=a:ip=1.2.3.4:sm=s:gw=g:\n");
    free(text);
}

// The host is found only as an entry's whole name: the first field of a
// line that is no comment and does not continue the line before; in the
// text and in an open file from its position on. A file larger than a
// system file counts as holding it.
TEST_F(Bootptab, HostSearchMatchesWholeEntryNames)
{
    const std::string other = "\nother:ht=ethernet:ha=0800:ip=10.0.0.9:sm=255.0.0.0:gw=10.0.0.1:\n";
    struct Case {
        const char* what;
        const char* host;
        std::string text;
        long skip;  // bytes of the file read before the search
        bool has;
    } cases[] = {
        {"an entry's name", "printer1", "printer1:ht=1:\n", 0, true},
        {"name of a longer name", "printer1", "a\nprinter10:x\n", 0, false},
        {"name with a number after it", "ps1", "\nps10:ht=1:\n", 0, false},
        {"name with a suffix", "printer", "\nprinter-b:ht=1:\n", 0, false},
        {"name with a domain", "lab", "\nlab.ps:ht=1:\n", 0, false},
        {"a value of another entry", "ether", other, 0, false},
        {"a tag of another entry", "gw", other, 0, false},
        {"an address of another entry", "10.0.0.9", other, 0, false},
        {"in a comment", "printer1", "#printer1:x\n", 0, false},
        {"a comment mark later in the line", "printer1", "printer1:x #y\n", 0, true},
        {"blanks around the name, continued", "printer1", " printer1 :\\\n\t:ht=1:\n", 0, true},
        {"alone on a continued line", "printer1", "printer1\\\n\t:ht=1:\n", 0, true},
        {"the continuation of another entry", "printer1", "x:\\\nprinter1:ht=1:\n", 0, false},
        {"after a continued comment", "printer1", "# x \\\nprinter1:ht=1:\n", 0, true},
        {"in other letters", "printer1", "PRINTER1:x\n", 0, true},
        {"with DOS line ends", "printer1", "a:x\r\nprinter1:x\r\n", 0, true},
        {"after a long entry", "printer1", std::string(300, 'x') + ":\nprinter1:\n", 0, true},
        {"before the position", "printer1", "printer1:x\n#\n", 11, false},
        {"empty", "printer1", "", 0, false},
        {"too large a file", "printer1", std::string(kSystemFileLimit + 1, 'x'), 0, true},
    };
    for (const Case& c : cases) {
        if (c.text.size() <= kSystemFileLimit)
            EXPECT_EQ(BootptabTextHasHost(c.text.substr(size_t(c.skip)), c.host), c.has)
                << c.what;
        write(table, c.text);
        FILE* file = std::fopen(table.c_str(), "r");
        ASSERT_NE(file, nullptr);
        std::fseek(file, c.skip, SEEK_SET);
        EXPECT_EQ(BootptabHasHost(file, c.host), c.has) << c.what;
        std::fclose(file);
    }
    EXPECT_FALSE(BootptabTextHasHost("x\n", ""));
}

}  // namespace
