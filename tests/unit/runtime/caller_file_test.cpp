// Files the user names: opened with the user's rights where the program
// holds root's (a member's command run as root), never through a final
// link, and only a regular file, a FIFO or device refused without waiting.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/caller_file.h"
#include "spine_support.h"

namespace {

// A user id that no host has.
constexpr uid_t kUser = 4000002;

class CallerFiles : public ::testing::Test, protected ScratchFolder {
protected:
    void SetUp() override
    {
        ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
        makeScratch("caller-file-test");
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        write("secret", "root's only\n");
        ASSERT_EQ(chmod(at("secret").c_str(), 0600), 0);
        write("mine", "the user's\n");
        ASSERT_EQ(chown(at("mine").c_str(), kUser, kUser), 0);
        ASSERT_EQ(chmod(at("mine").c_str(), 0600), 0);
        ASSERT_EQ(mkfifo(at("fifo").c_str(), 0666), 0);
        ASSERT_EQ(chmod(at("fifo").c_str(), 0666), 0);
        ASSERT_EQ(symlink(at("mine").c_str(), at("link").c_str()), 0);
        folder("theirs", kUser, 0755);
    }
    void TearDown() override { removeScratch(); }
};

// What a process that is root by its effective id, started by kUser,
// gets: each case runs in a child with the real ids the user's and the
// effective ids root's, as a set-uid program raised for the user.
TEST_F(CallerFiles, OpenedWithTheUsersRights)
{
    struct Case {
        const char* what;
        std::string path;
        int flags;
        SystemFile result;
        PathFault fault;
        int err;  // errno after SYSTEM_FILE_FAILED
    } cases[] = {
        {"the user's own file", at("mine"), O_RDONLY, SYSTEM_FILE_OK, PathFault::None, 0},
        {"root's file the user may not read", at("secret"), O_RDONLY, SYSTEM_FILE_FAILED,
         PathFault::None, EACCES},
        {"missing", at("none"), O_RDONLY, SYSTEM_FILE_MISSING, PathFault::None, 0},
        {"a device", "/dev/zero", O_RDONLY, SYSTEM_FILE_REFUSED, PathFault::NotRegular, 0},
        {"a FIFO without a writer", at("fifo"), O_RDONLY, SYSTEM_FILE_REFUSED,
         PathFault::NotRegular, 0},
        {"a folder", dir, O_RDONLY, SYSTEM_FILE_REFUSED, PathFault::NotRegular, 0},
        {"a link to the user's own file", at("link"), O_RDONLY, SYSTEM_FILE_REFUSED,
         PathFault::Link, 0},
        {"a new file in root's folder", at("new"), O_WRONLY | O_CREAT | O_EXCL,
         SYSTEM_FILE_FAILED, PathFault::None, EACCES},
        {"a new file in the user's folder", at("theirs/new"), O_WRONLY | O_CREAT | O_EXCL,
         SYSTEM_FILE_OK, PathFault::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            if (setresgid(kUser, 0, 0) != 0 || setresuid(kUser, 0, 0) != 0)
                _exit(100);
            UniqueFd fd;
            struct stat st = {};
            int seen[4] = {OpenCallerFile(c.path, c.flags, 0600, fd, &st), errno,
                           int(LastPathRefusal().fault), 0};
            // What was made or opened is the user's, as the user would have it.
            if (fd.valid() && fstat(fd.get(), &st) == 0)
                seen[3] = int(st.st_uid);
            _exit(::write(report[1], seen, sizeof seen) == sizeof seen ? 0 : 101);
        }
        close(report[1]);
        int seen[4] = {};
        ASSERT_EQ(read(report[0], seen, sizeof seen), (ssize_t)sizeof seen);
        close(report[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(seen[0], c.result);
        if (c.result == SYSTEM_FILE_FAILED)
            EXPECT_EQ(seen[1], c.err);
        if (c.result == SYSTEM_FILE_REFUSED)
            EXPECT_EQ(seen[2], int(c.fault));
        if (c.result == SYSTEM_FILE_OK)
            EXPECT_EQ(seen[3], int(kUser));
    }
}

// Read whole within a bound: more is refused, naming the file.
TEST_F(CallerFiles, ReadWithinABound)
{
    std::string text;
    EXPECT_EQ(ReadCallerFile(at("mine"), 64, text), SYSTEM_FILE_OK);
    EXPECT_EQ(text, "the user's\n");
    EXPECT_EQ(ReadCallerFile(at("mine"), 4, text), SYSTEM_FILE_REFUSED);
    EXPECT_EQ(LastPathRefusal().fault, PathFault::TooLarge);
    EXPECT_EQ(LastPathRefusal().path, at("mine"));
    EXPECT_EQ(text, "");
}

}  // namespace
