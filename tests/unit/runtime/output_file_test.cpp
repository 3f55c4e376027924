// Files written by appending or emptying (trace files, job logs, accounting
// files): root writes only a regular file reached through folders the rule
// for system files takes; a link (symbolic or hard), FIFO, device or folder
// in the file's place is refused at once with its path, and nothing is
// emptied or written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/output_file.h"
#include "runtime/system_files.h"
#include "spine_support.h"

namespace {

// A user id that no host has.
constexpr uid_t kStranger = 4000001;

std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class OutputFiles : public ::testing::Test, protected ScratchFolder {
protected:
    void SetUp() override
    {
        ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
        makeScratch("output-file-test");
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    }
    void TearDown() override
    {
        if (reader >= 0)
            close(reader);
        removeScratch();
    }
    // A FIFO with a reader held open, so that a writer that opened it would
    // not wait and its bytes would show.
    void fifo(const std::string& name)
    {
        ASSERT_EQ(mkfifo(at(name).c_str(), 0666), 0);
        reader = open(at(name).c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
    }
    int reader = -1;
};

TEST_F(OutputFiles, WhatRootWrites)
{
    struct Case {
        const char* what;
        std::function<void()> make;  // makes what stands at "out"
        std::string path;            // under dir
        OutputStart start;
        SystemFile result;
        PathFault fault;
        std::string refused;  // what the refusal names (under dir)
        std::string after;    // the text of "target" afterwards (when made)
    } cases[] = {
        {"no file: created", [] {}, "out", OutputStart::Empty, SYSTEM_FILE_OK, PathFault::None,
         "", ""},
        {"a file emptied", [&] { write("out", "old\n"); }, "out", OutputStart::Empty,
         SYSTEM_FILE_OK, PathFault::None, "", ""},
        {"a file appended to", [&] { write("out", "old\n"); }, "out", OutputStart::Append,
         SYSTEM_FILE_OK, PathFault::None, "", ""},
        {"a FIFO", [&] { fifo("out"); }, "out", OutputStart::Empty, SYSTEM_FILE_REFUSED,
         PathFault::NotRegular, "out", ""},
        {"a FIFO, appended to", [&] { fifo("out"); }, "out", OutputStart::Append,
         SYSTEM_FILE_REFUSED, PathFault::NotRegular, "out", ""},
        {"a folder", [&] { folder("out", 0, 0755); }, "out", OutputStart::Empty,
         SYSTEM_FILE_REFUSED, PathFault::NotRegular, "out", ""},
        {"a link to a file of root's",
         [&] {
             write("target", "root's\n");
             ASSERT_EQ(symlink(at("target").c_str(), at("out").c_str()), 0);
         },
         "out", OutputStart::Empty, SYSTEM_FILE_REFUSED, PathFault::Link, "out", "root's\n"},
        {"a link to a device", [&] { ASSERT_EQ(symlink("/dev/null", at("out").c_str()), 0); },
         "out", OutputStart::Append, SYSTEM_FILE_REFUSED, PathFault::Link, "out", ""},
        {"a file in another account's folder",
         [&] {
             folder("theirs", kStranger, 0755);
             write("theirs/out", "theirs\n");
         },
         "theirs/out", OutputStart::Empty, SYSTEM_FILE_REFUSED, PathFault::Folder, "theirs", ""},
        {"a link through another account's folder",
         [&] {
             folder("theirs", kStranger, 0755);
             write("target", "root's\n");
             ASSERT_EQ(symlink(at("target").c_str(), at("theirs/link").c_str()), 0);
         },
         "theirs/link", OutputStart::Empty, SYSTEM_FILE_REFUSED, PathFault::Folder, "theirs",
         "root's\n"},
        {"another account's file in a shared folder",
         [&] {
             folder("shared", 0, 01777);
             write("shared/out", "theirs\n");
             ASSERT_EQ(chown(at("shared/out").c_str(), kStranger, kStranger), 0);
         },
         "shared/out", OutputStart::Append, SYSTEM_FILE_REFUSED, PathFault::SharedEntry, "shared/out",
         ""},
        {"root's new file in a shared folder", [&] { folder("shared", 0, 01777); },
         "shared/out", OutputStart::Empty, SYSTEM_FILE_OK, PathFault::None, "", ""},
        // A hard link is root's file under another name: where anyone may
        // link to any file, a user could have made it.
        {"a hard link to a file of root's in a shared folder",
         [&] {
             folder("shared", 0, 01777);
             write("target", "root's\n");
             ASSERT_EQ(link(at("target").c_str(), at("shared/out").c_str()), 0);
         },
         "shared/out", OutputStart::Empty, SYSTEM_FILE_REFUSED, PathFault::Link, "shared/out",
         "root's\n"},
        {"a hard link to a file of root's, appended to",
         [&] {
             write("target", "root's\n");
             ASSERT_EQ(link(at("target").c_str(), at("out").c_str()), 0);
         },
         "out", OutputStart::Append, SYSTEM_FILE_REFUSED, PathFault::Link, "out", "root's\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        (void)!std::system(("rm -rf '" + dir + "'/*").c_str());
        if (reader >= 0)
            close(reader);
        reader = -1;
        c.make();
        std::string path = at(c.path);
        bool existed = access(path.c_str(), F_OK) == 0;
        UniqueFd fd;
        ASSERT_EQ(OpenOutputFile(path, c.start, fd), c.result);
        if (c.result == SYSTEM_FILE_OK) {
            ASSERT_TRUE(fd.valid());
            ASSERT_EQ(::write(fd.get(), "new\n", 4), 4);
            fd.reset();
            std::string want = existed && c.start == OutputStart::Append ? "old\nnew\n" : "new\n";
            EXPECT_EQ(readAll(path), want);
            continue;
        }
        EXPECT_FALSE(fd.valid());
        EXPECT_EQ(LastPathRefusal().fault, c.fault);
        EXPECT_EQ(LastPathRefusal().path, path);
        EXPECT_EQ(LastPathRefusal().what, at(c.refused));
        if (reader >= 0) {
            char byte;
            EXPECT_LE(read(reader, &byte, 1), 0) << "bytes were written into the FIFO";
        }
        if (!c.after.empty())
            EXPECT_EQ(readAll(at("target")), c.after);
    }
}

// Another user writes where the user may, but never into a FIFO or
// through a final link.
TEST_F(OutputFiles, WhatAnotherUserWrites)
{
    folder("mine", kStranger, 0755);
    ASSERT_EQ(mkfifo(at("mine/fifo").c_str(), 0666), 0);
    reader = open(at("mine/fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(symlink("/dev/null", at("mine/link").c_str()), 0);
    ASSERT_EQ(chown(at("mine/fifo").c_str(), kStranger, kStranger), 0);
    ASSERT_EQ(lchown(at("mine/link").c_str(), kStranger, kStranger), 0);
    struct Case {
        const char* name;
        int result;
    } cases[] = {{"fifo", SYSTEM_FILE_REFUSED}, {"link", SYSTEM_FILE_REFUSED}, {"new", SYSTEM_FILE_OK}};
    for (auto& c : cases) {
        std::string path = at(std::string("mine/") + c.name);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setresgid(kStranger, kStranger, kStranger) != 0 ||
                setresuid(kStranger, kStranger, kStranger) != 0)
                _exit(100);
            UniqueFd fd;
            _exit(OpenOutputFile(path, OutputStart::Empty, fd) + 10);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), c.result + 10) << c.name;
    }
    char byte;
    EXPECT_LE(read(reader, &byte, 1), 0) << "bytes were written into the FIFO";
}

}  // namespace
