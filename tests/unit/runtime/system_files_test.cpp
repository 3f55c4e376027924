// The rule for the files root opens outside the store: links followed only
// through folders of root's (or the user's) that no one else can write
// (a sticky folder for entries of root's only; a folder its group can
// write is one others can), regular files only, never waiting on a FIFO,
// reads within the bound; what was refused named with its owner. ReplaceFile takes its folder by the same rule, and a file that
// another program replaces while it is rewritten is rewritten again, never
// reported done without the change.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/file_replace.h"
#include "runtime/nls.h"
#include "runtime/system_files.h"
#include "spine_support.h"

namespace {

// A user id that no host has: its name is its number.
constexpr uid_t kStranger = 4000000;

// Each test gets its own scratch folder under /tmp. Root is needed to hand files to kStranger, and
// the message table is filled so refusals can be turned into text.
class SystemFiles : public ::testing::Test, protected ScratchFolder {
protected:
    void SetUp() override
    {
        ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
        NLSFillTable();
        makeScratch("system-files-test");
        Shown().clear();
    }
    void TearDown() override { removeScratch(); }
};

// Each case starts in an emptied scratch folder and asks for "file" with a bound of 1000 bytes.
TEST_F(SystemFiles, WhatTheRuleTakes)
{
    struct Case {
        const char* what;
        std::function<void()> make;  // makes "file" (and what it needs)
        SystemFile result;
        PathFault fault;
        // A refused path starting with '/' is absolute; any other is relative to the scratch
        // folder, and an empty one is not checked.
        std::string refused;  // what the refusal names (under dir)
        uid_t owner;
    } cases[] = {
        {"a regular file", [&] { write("file", "text\n"); }, SYSTEM_FILE_OK, PathFault::None, "",
         0},
        {"a file of another owner in a folder of root's",
         [&] {
             write("file", "text\n");
             // Outside a sticky folder only the folders on the way are checked, so a stranger's
             // file in root's folder is still taken.
             ASSERT_EQ(chown(at("file").c_str(), kStranger, kStranger), 0);
         },
         SYSTEM_FILE_OK, PathFault::None, "", 0},
        {"no file", [] {}, SYSTEM_FILE_MISSING, PathFault::None, "", 0},
        {"no folder on the way",
         [&] { ASSERT_EQ(symlink("nowhere/file", at("file").c_str()), 0); }, SYSTEM_FILE_MISSING,
         PathFault::None, "", 0},
        {"a link into a folder of root's",
         [&] {
             folder("root", 0, 0755);
             write("root/real", "text\n");
             // A relative link resolves from the scratch folder, which is root's and mode 0755.
             ASSERT_EQ(symlink("root/real", at("file").c_str()), 0);
         },
         SYSTEM_FILE_OK, PathFault::None, "", 0},
        {"a link into another user's folder",
         [&] {
             folder("spool", kStranger, 0755);
             write("spool/printcap", "text\n");
             // The refusal names the spool folder, not the file, with the stranger as owner.
             ASSERT_EQ(symlink(at("spool/printcap").c_str(), at("file").c_str()), 0);
         },
         SYSTEM_FILE_REFUSED, PathFault::Folder, "spool", kStranger},
        {"a link into a folder of root's that others can write",
         [&] {
             // A folder of root's with mode 0777 is refused, because others can write it.
             folder("open", 0, 0777);
             write("open/real", "text\n");
             ASSERT_EQ(symlink("open/real", at("file").c_str()), 0);
         },
         SYSTEM_FILE_REFUSED, PathFault::Folder, "open", 0},
        {"a link through another user's folder to one of root's",
         [&] {
             folder("root", 0, 0755);
             write("root/real", "text\n");
             folder("spool", kStranger, 0755);
             ASSERT_EQ(symlink(at("root/real").c_str(), at("spool/link").c_str()), 0);
             // The path goes file, then spool/link, then root/real. The end is root's, yet the
             // stranger's folder on the way is enough to refuse.
             ASSERT_EQ(symlink("spool/link", at("file").c_str()), 0);
         },
         SYSTEM_FILE_REFUSED, PathFault::Folder, "spool", kStranger},
        {"root's file in a sticky folder others can write",
         [&] {
             folder("tmp", 0, 01777);
             write("tmp/real", "text\n");
             // Mode 01777 is sticky: root's own entry in it is taken.
             ASSERT_EQ(symlink("tmp/real", at("file").c_str()), 0);
         },
         SYSTEM_FILE_OK, PathFault::None, "", 0},
        {"another user's file in a sticky folder others can write",
         [&] {
             folder("tmp", 0, 01777);
             write("tmp/real", "text\n");
             ASSERT_EQ(chown(at("tmp/real").c_str(), kStranger, kStranger), 0);
             // In the sticky folder the entry's owner decides, so the stranger's file is refused
             // as a SharedEntry and named itself.
             ASSERT_EQ(symlink("tmp/real", at("file").c_str()), 0);
         },
         SYSTEM_FILE_REFUSED, PathFault::SharedEntry, "tmp/real", kStranger},
        {"another user's link in a sticky folder, to root's file",
         [&] {
             folder("root", 0, 0755);
             write("root/real", "text\n");
             folder("tmp", 0, 01777);
             ASSERT_EQ(symlink(at("root/real").c_str(), at("tmp/link").c_str()), 0);
             // lchown changes the link itself, not root's file it points to; the link's owner
             // alone is enough to refuse.
             ASSERT_EQ(lchown(at("tmp/link").c_str(), kStranger, kStranger), 0);
             ASSERT_EQ(symlink("tmp/link", at("file").c_str()), 0);
         },
         SYSTEM_FILE_REFUSED, PathFault::SharedEntry, "tmp/link", kStranger},
        {"another user's folder in a sticky folder",
         [&] {
             folder("tmp", 0, 01777);
             // A stranger's folder entry in a sticky folder is refused the same way as a file.
             folder("tmp/user", kStranger, 0755);
             write("tmp/user/real", "text\n");
             ASSERT_EQ(symlink("tmp/user/real", at("file").c_str()), 0);
         },
         SYSTEM_FILE_REFUSED, PathFault::SharedEntry, "tmp/user", kStranger},
        {"a link into a folder of root's that its group can write",
         [&] {
             // Mode 0775: a folder its group can write counts as one others can.
             folder("group", 0, 0775);
             write("group/real", "text\n");
             ASSERT_EQ(symlink("group/real", at("file").c_str()), 0);
         },
         SYSTEM_FILE_REFUSED, PathFault::Folder, "group", 0},
        {"a link into a sticky folder of root's that only its group can write, to another "
         "user's file",
         [&] {
             // 01770 is sticky and writable only by its group, yet it counts as shared, so the
             // stranger's entry in it is refused.
             folder("shared", 0, 01770);
             write("shared/real", "text\n");
             ASSERT_EQ(chown(at("shared/real").c_str(), kStranger, kStranger), 0);
             ASSERT_EQ(symlink("shared/real", at("file").c_str()), 0);
         },
         SYSTEM_FILE_REFUSED, PathFault::SharedEntry, "shared/real", kStranger},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(at("file").c_str(), 0644), 0); }, SYSTEM_FILE_REFUSED,
         PathFault::NotRegular, "file", 0},
        {"a link to /dev/zero",
         [&] { ASSERT_EQ(symlink("/dev/zero", at("file").c_str()), 0); }, SYSTEM_FILE_REFUSED,
         PathFault::NotRegular, "/dev/zero", 0},
        {"a folder", [&] { folder("file", 0, 0755); }, SYSTEM_FILE_REFUSED, PathFault::NotRegular,
         "file", 0},
        {"a sparse file of 40 GB",
         [&] {
             write("file", "");
             // 40 << 30 bytes is 40 GiB as a sparse file using no disk. It is refused by size
             // against the 1000-byte bound, before any read.
             ASSERT_EQ(truncate(at("file").c_str(), 40LL << 30), 0);
         },
         SYSTEM_FILE_REFUSED, PathFault::TooLarge, "file", 0},
        {"a loop of links",
         [&] {
             ASSERT_EQ(symlink("loop", at("file").c_str()), 0);
             // file points to loop and loop back to file. This is a Link fault, and no refused
             // path is checked.
             ASSERT_EQ(symlink("file", at("loop").c_str()), 0);
         },
         SYSTEM_FILE_REFUSED, PathFault::Link, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        std::string text;
        auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(ReadSystemFile(at("file"), 1000, text), c.result);
        // Five seconds catch a read that waited on the FIFO with no writer or kept reading
        // /dev/zero.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        // On every result other than OK the text stays empty: nothing partial is handed back.
        EXPECT_EQ(text, c.result == SYSTEM_FILE_OK ? "text\n" : "");
        if (c.result == SYSTEM_FILE_REFUSED) {
            const PathRefusal& r = LastPathRefusal();
            EXPECT_EQ(r.fault, c.fault);
            // path is the name that was asked for, not where the links led.
            EXPECT_EQ(r.path, at("file"));
            if (*c.refused.c_str() != '\0')
                EXPECT_EQ(r.what, c.refused[0] == '/' ? c.refused : at(c.refused));
            EXPECT_EQ(r.owner, c.owner);
        }
        (void)!std::system(("rm -rf '" + dir + "'/*").c_str());
    }
}

// The message names the path, what was refused and its owner.
TEST_F(SystemFiles, RefusalsAreNamed)
{
    folder("spool", kStranger, 0755);
    write("spool/printcap", "text\n");
    ASSERT_EQ(symlink(at("spool/printcap").c_str(), at("printcap").c_str()), 0);
    write("big", "");
    // 2000 bytes is over the 1000 asked for below.
    ASSERT_EQ(truncate(at("big").c_str(), 2000), 0);
    folder("tmp", 0, 01777);
    write("tmp/real", "text\n");
    ASSERT_EQ(chown(at("tmp/real").c_str(), kStranger, kStranger), 0);
    ASSERT_EQ(symlink("tmp/real", at("sticky").c_str()), 0);
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"printcap", "ERROR: " + at("printcap") + " was refused: " + at("spool") +
                         ", on its way, belongs to 4000000 and has mode 0755; files are reached "
                         "only through folders of root's that no one else can write. Nothing "
                         "was read or changed.\n"},
        {"sticky", "ERROR: " + at("sticky") + " was refused: " + at("tmp/real") +
                       " belongs to 4000000 and lies in a folder that others may write, not "
                       "root's alone; from such a folder only root's own files and links are "
                       "taken. Nothing was read or changed.\n"},
        {"big", "ERROR: " + at("big") + " was refused: " + at("big") +
                    ", of root, holds 2000 bytes, more than the 1000 that such a file may hold. "
                    "Nothing was read or changed.\n"},
    };
    for (const Case& c : cases) {
        Shown().clear();
        std::string text;
        ASSERT_EQ(ReadSystemFile(at(c.name), 1000, text), SYSTEM_FILE_REFUSED);
        // ShowPathRefused turns the latest refusal into one message of the given kind.
        ShowPathRefused(MESSAGE_ERROR, "R_P");
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0].text, c.text);
    }
}

// A printcap kept as a link into a folder another account owns: the
// rewrite is refused and the file the link names stays as it was.
TEST_F(SystemFiles, RewriteTakesItsFolderByTheRule)
{
    folder("spool", kStranger, 0755);
    write("spool/printcap", "account's\n");
    ASSERT_EQ(symlink(at("spool/printcap").c_str(), at("printcap").c_str()), 0);
    // Each round adds a line to whatever the file holds. The bool argument is unused, and
    // returning true lets the rewrite go on.
    auto append = [](const std::string& old, bool, std::string& out) {
        out = old + "block\n";
        return true;
    };
    // followLink makes the rewrite go through the link, so the folder the link leads into is
    // checked by the rule.
    ReplaceOptions follow;
    follow.followLink = true;
    EXPECT_EQ(ReplaceFile(at("printcap"), append, follow), REPLACE_REFUSED);
    // The refusal names the stranger's folder on the way.
    EXPECT_EQ(LastPathRefusal().what, at("spool"));
    std::ifstream in(at("spool/printcap"));
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // After the refusal, the file the link names still holds its old text.
    EXPECT_EQ(kept, "account's\n");
    // Into a folder of root's the link is followed and kept.
    folder("etc", 0, 0755);
    write("etc/printcap", "root's\n");
    ASSERT_EQ(unlink(at("printcap").c_str()), 0);
    // A relative link into root's 0755 folder: this time the rule lets it through.
    ASSERT_EQ(symlink("etc/printcap", at("printcap").c_str()), 0);
    EXPECT_EQ(ReplaceFile(at("printcap"), append, follow), REPLACE_DONE);
    std::string text;
    EXPECT_EQ(ReadSystemFile(at("etc/printcap"), 1000, text), SYSTEM_FILE_OK);
    EXPECT_EQ(text, "root's\nblock\n");
    struct stat st;
    ASSERT_EQ(lstat(at("printcap").c_str(), &st), 0);
    // The target was rewritten in place of the link, and printcap is still a link.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Another program (an editor saving by rename) that replaces the file
// while it is rewritten: the rewrite starts again on what it left; one that
// keeps doing so leaves its file, and the rewrite says the change is not in.
TEST_F(SystemFiles, AFileReplacedMeanwhileIsRewrittenAgain)
{
    const std::string path = at("printcap");
    // Writing a new file and renaming it over the path swaps the file under the rewrite, as an
    // editor's save does.
    auto editorSaves = [&](const std::string& text) {
        write("edited", text);
        ASSERT_EQ(rename(at("edited").c_str(), path.c_str()), 0);
    };
    struct Case {
        const char* what;
        int saves;  // the rounds in which the editor saves
        ReplaceResult result;
        std::string text;
    } cases[] = {
        {"once", 1, REPLACE_DONE, "edit 1\nblock\n"},
        {"twice", 2, REPLACE_DONE, "edit 2\nblock\n"},
        {"at every round", 100, REPLACE_CHANGED, "edit 5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("printcap", "old\n");
        int rounds = 0;
        // The callback runs once per round. In rounds up to saves, the editor saves before the
        // callback returns, so the rewrite starts again on the editor's text. With saves 1, round
        // 1 loses to "edit 1\n" and round 2 makes "edit 1\nblock\n". With saves 100, the rewrite
        // gives up after round 5 and leaves "edit 5\n".
        ReplaceResult r = ReplaceFile(
            path,
            [&](const std::string& old, bool, std::string& out) {
                out = old + "block\n";
                if (++rounds <= c.saves)
                    editorSaves("edit " + std::to_string(rounds) + "\n");
                return true;
            },
            ReplaceOptions{});
        EXPECT_EQ(r, c.result);
        std::string text;
        // The result is read back by the same rule, so the file ends up regular and in place.
        EXPECT_EQ(ReadSystemFile(path, 1000, text), SYSTEM_FILE_OK);
        EXPECT_EQ(text, c.text);
        // No temporary file is left.
        EXPECT_EQ(std::system(("test $(ls -A '" + dir + "' | wc -l) = 1").c_str()), 0);
    }
}

}  // namespace
