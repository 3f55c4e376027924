// The program runner: how a run ends, the environment and PATH options,
// the time limit (also for a program that ignores SIGTERM), and the
// detached start.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "runtime/run_program.h"

namespace {

// Pairs the runner's result with everything the output callback collected; the output stays empty
// when capture is off.
struct Ran {
    RunResult result;
    std::string output;
};

// argv comes by value, so the null terminator added here never reaches the caller's list. The
// capturing lambda refers to r, and both it and the options copy that holds it end with this call.
Ran run(std::vector<const char*> argv, RunOptions options, bool capture = true)
{
    Ran r;
    // RunProgram takes a null-terminated vector, as exec does.
    argv.push_back(nullptr);
    // Without capture, options.output is left as the caller gave it.
    if (capture)
        options.output = [&r](const char* data, size_t length) { r.output.append(data, length); };
    r.result = RunProgram(argv.data(), options);
    return r;
}

TEST(RunProgram, HowARunEnds)
{
    const char* const environment[] = {"GIVEN=value", nullptr};
    RunOptions plain, withEnvironment, onPath;
    withEnvironment.environment = environment;
    onPath.search_path = true;
    // status holds the exit code for Exited and the signal number for Signalled; error holds the
    // errno for NotExecuted. The cases share the three option objects by reference, and those
    // outlive the loop.
    struct Case {
        const char* name;
        std::vector<const char*> argv;
        const RunOptions& options;
        RunEnd end;
        int status;
        int error;
        std::string output;
    } cases[] = {
        {"exit status", {"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, plain,
         RunEnd::Exited, 3, 0, "out\nerr\n"},
        {"signal", {"/bin/sh", "-c", "kill -TERM $$"}, plain, RunEnd::Signalled, SIGTERM, 0, ""},
        {"no program", {"/no/such/program"}, plain, RunEnd::NotExecuted, 0, ENOENT, ""},
        {"input is /dev/null", {"/bin/sh", "-c", "cat; echo end"}, plain, RunEnd::Exited, 0, 0,
         "end\n"},
        {"environment given", {"/bin/sh", "-c", "echo \"$GIVEN:$HOME\""}, withEnvironment,
         RunEnd::Exited, 0, 0, "value:\n"},
        {"name on PATH", {"sh", "-c", "exit 4"}, onPath, RunEnd::Exited, 4, 0, ""},
        {"name not looked for", {"sh", "-c", "exit 4"}, plain, RunEnd::NotExecuted, 0, ENOENT,
         ""},
    };
    for (const Case& c : cases) {
        // "exit status" expects "out\nerr\n", so both standard output and standard error reach the
        // one callback. "input is /dev/null" ends only because cat meets end of input at once. In
        // "environment given", HOME is empty because the given list is the whole environment. In
        // "name not looked for", "sh" is not searched on PATH, so it fails with ENOENT.
        Ran r = run(c.argv, c.options);
        EXPECT_EQ(r.result.end, c.end) << c.name;
        EXPECT_EQ(r.result.status, c.status) << c.name;
        EXPECT_EQ(r.result.error, c.error) << c.name;
        EXPECT_EQ(r.output, c.output) << c.name;
        // succeeded() is expected only for Exited with status 0: exit 3 is false, and so is a
        // signalled run with status 15.
        EXPECT_EQ(r.result.succeeded(), c.end == RunEnd::Exited && c.status == 0) << c.name;
    }
}

// As another user: its ids, its group and only the groups given.
TEST(RunProgram, AsAnotherUser)
{
    // Changing a child's user and groups needs root.
    ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
    RunAs as;
    as.uid = 65534;
    as.gid = 65534;
    as.groups = {4242};
    RunOptions options;
    options.run_as = &as;
    Ran r = run({"/bin/sh", "-c", "id -u; id -ru; id -g; id -G"}, options);
    EXPECT_TRUE(r.result.succeeded());
    // id -G lists the primary group and then 4242 alone, so none of the caller's groups are kept.
    EXPECT_EQ(r.output, "65534\n65534\n65534\n65534 4242\n");
}

// Ids of -1 ("leave unchanged" to the id calls) would run the program as
// the caller (root): no child is made, nothing runs.
TEST(RunProgram, NoIdsOfMinusOne)
{
    // The program would leave its mark in this folder; a mark found afterwards shows that it ran.
    char mark[] = "/tmp/run-as-XXXXXX";
    ASSERT_NE(mkdtemp(mark), nullptr);
    std::string ran = std::string(mark) + "/ran";
    struct Case {
        const char* what;
        uid_t uid;
        gid_t gid;
        std::vector<gid_t> groups;
    } cases[] = {
        {"user -1", (uid_t)-1, 65534, {}},
        {"group -1", 65534, (gid_t)-1, {}},
        {"both -1", (uid_t)-1, (gid_t)-1, {}},
        {"a supplementary group -1", 65534, 65534, {4242, (gid_t)-1}},
    };
    for (const Case& c : cases) {
        RunAs as;
        as.uid = c.uid;
        as.gid = c.gid;
        as.groups = c.groups;
        RunOptions options;
        options.run_as = &as;
        // The command text is a temporary, and it lives until the end of this statement, which
        // covers the whole run.
        Ran r = run({"/bin/sh", "-c", ("touch " + ran).c_str()}, options);
        // NotStarted with EINVAL: the ids are refused before any child is made, unlike
        // NotExecuted, where exec itself failed.
        EXPECT_EQ(r.result.end, RunEnd::NotStarted) << c.what;
        EXPECT_EQ(r.result.error, EINVAL) << c.what;
        EXPECT_NE(access(ran.c_str(), F_OK), 0) << c.what << ": the program ran";
        // The mark is removed so the next case starts without one.
        unlink(ran.c_str());
    }
    rmdir(mark);
}

// A program past its time limit is stopped, whether it writes or not, and
// also when it ignores SIGTERM; what it wrote before comes through.
TEST(RunProgram, StoppedPastTheTimeLimit)
{
    struct Case {
        const char* name;
        std::vector<const char*> argv;
        // Only "output open" captures, so the echo written before the stop must still come
        // through.
        bool capture;
        std::string output;
    } cases[] = {
        {"silent", {"/bin/sleep", "60"}, false, ""},
        {"output open", {"/bin/sh", "-c", "echo early; exec sleep 60"}, true, "early\n"},
        {"SIGTERM ignored", {"/bin/sh", "-c", "trap '' TERM; exec sleep 60"}, false, ""},
    };
    for (const Case& c : cases) {
        RunOptions options;
        // A limit of 1 against sleeps of 60, and the 30-second check below, show that the run was
        // cut short. In the SIGTERM case the ignored TERM survives exec, so another way of
        // stopping must end it.
        options.time_limit = 1;
        auto start = std::chrono::steady_clock::now();
        Ran r = run(c.argv, options, c.capture);
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.result.end, RunEnd::Stopped) << c.name;
        EXPECT_FALSE(r.result.succeeded()) << c.name;
        EXPECT_EQ(r.output, c.output) << c.name;
        EXPECT_LT(took, std::chrono::seconds(30)) << c.name;
    }
    // -1 from waitpid(-1, WNOHANG) means this process has no child at all, neither running nor
    // unreaped.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "no child is left behind";
}

// A detached program is nobody's child; one that cannot be executed is
// reported with the reason.
TEST(RunProgram, Detached)
{
    RunOptions options;
    options.detach = true;
    Ran started = run({"/bin/true"}, options, false);
    EXPECT_EQ(started.result.end, RunEnd::Detached);
    // A detached start still reports a failed exec and its errno to the caller.
    Ran missing = run({"/no/such/program"}, options, false);
    EXPECT_EQ(missing.result.end, RunEnd::NotExecuted);
    EXPECT_EQ(missing.result.error, ENOENT);
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    // errno is read right after waitpid, and ECHILD confirms that no child, including the detached
    // one, belongs to this process.
    EXPECT_EQ(errno, ECHILD);
}

TEST(RunProgram, NoProgram)
{
    // An argument vector holding only its terminator: there is no program to run.
    const char* const empty[] = {nullptr};
    RunResult r = RunProgram(empty);
    EXPECT_EQ(r.end, RunEnd::NotStarted);
    EXPECT_EQ(r.error, EINVAL);
}

}  // namespace
