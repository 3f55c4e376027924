// Command runner (argument vectors, no shell, exit status counts), srun's
// pattern expansion, ComposeMessage, IsFileType and string vectors.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "runtime/command_runner.h"
#include "runtime/string_vector.h"

namespace {

// Copies a StringVector's items into a std::vector so a whole output compares in one EXPECT_EQ;
// the v && guard turns a null vector into an empty list.
std::vector<std::string> lines(StringVector* v)
{
    std::vector<std::string> r;
    for (unsigned i = 0; v && i < v->count; i++)
        r.push_back(v->items[i]);
    return r;
}

using V = std::vector<std::string>;

// Each case runs argv with no shell: the result is 0 only for exit status 0 and -1 otherwise,
// stderr lines follow stdout lines, each line keeps its newline, and a last line without one stays
// as is ("y").
TEST(Runner, OutputStatusAndStart)
{
    struct Case {
        const char* name;
        std::vector<const char*> argv;
        int result;
        V out;
    } cases[] = {
        {"output", {"/bin/echo", "a  b", nullptr}, 0, {"a  b\n"}},
        {"no output", {"/bin/true", nullptr}, 0, {}},
        {"failure status counts", {"/bin/false", nullptr}, -1, {}},
        {"errors joined", {"/bin/sh", "-c", "echo out; echo err >&2; exit 3", nullptr}, -1,
         {"out\n", "err\n"}},
        {"last line without newline", {"/usr/bin/printf", "x\ny", nullptr}, 0, {"x\n", "y"}},
    };
    for (auto& c : cases) {
        // out starts null in each case, and StringVectorFree takes its address so the next case
        // starts clean.
        StringVector* out = nullptr;
        EXPECT_EQ(RunArgv(c.argv.data(), &out), c.result) << c.name;
        EXPECT_EQ(lines(out), c.out) << c.name;
        StringVectorFree(&out);
    }
}

// The full manager ignores SIGCHLD; a command's status still counts there.
TEST(Runner, StatusCountsWhileChildSignalIgnored)
{
    // With SIGCHLD ignored, exited children are reaped by the system and wait can fail, so this
    // checks that /bin/false still gives -1 and /bin/true 0; saved keeps the test runner's own
    // action for the restore at the end.
    struct sigaction ignore = {}, saved;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGCHLD, &ignore, &saved);
    struct Case {
        const char* program;
        int result;
    } cases[] = {{"/bin/false", -1}, {"/bin/true", 0}};
    for (auto& c : cases) {
        const char* argv[] = {c.program, nullptr};
        StringVector* out = nullptr;
        EXPECT_EQ(RunArgv(argv, &out), c.result) << c.program;
        StringVectorFree(&out);
        // Read back after each run: whatever the runner changes for its wait must be undone,
        // leaving SIG_IGN in place.
        struct sigaction now;
        sigaction(SIGCHLD, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN) << "the program's own action comes back";
    }
    sigaction(SIGCHLD, &saved, nullptr);
}

TEST(Runner, ProgramThatCannotStart)
{
    const char* argv[] = {"/no/such/program", "x", nullptr};
    StringVector* out = nullptr;
    // A failed start still gives an allocated, empty output vector, and the message names the argv
    // joined by spaces.
    EXPECT_EQ(RunArgv(argv, &out), -1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->count, 0u);
    EXPECT_EQ(lines(MessageLines()), V{"Could not execute /no/such/program x\n"});
    StringVectorFree(&out);
}

TEST(Runner, LongLinesBecomeSeveralTexts)
{
    // printf pads "" to 2500 spaces plus a newline, 2501 bytes; pieces of 1023 give 1023 + 1023,
    // leaving 2501 - 2046 = 455 bytes, that is 454 spaces and "\n".
    const char* argv[] = {"/usr/bin/printf", "%2500s\n", "", nullptr};
    StringVector* out = nullptr;
    ASSERT_EQ(RunArgv(argv, &out), 0);
    V got = lines(out);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].size(), 1023u);
    EXPECT_EQ(got[1].size(), 1023u);
    EXPECT_EQ(got[2], std::string(454, ' ') + "\n");
    StringVectorFree(&out);
}

TEST(Srun, TextsNeverReachAShell)
{
    // If the text reached a shell, ";" would run touch on mark and $(id) would expand; echo
    // printing it verbatim and mark staying absent show neither happened.
    std::string mark = "/tmp/spine_srun_mark_" + std::to_string(getpid());
    std::string evil = "a; touch " + mark + " $(id)";
    StringVector* out = nullptr;
    EXPECT_EQ(srun("/bin/echo %s", evil.c_str(), &out), 0);
    EXPECT_EQ(lines(out), V{evil + "\n"});
    EXPECT_NE(access(mark.c_str(), F_OK), 0);
    StringVectorFree(&out);

    // Other "%" pairs are dropped and take no argument.
    EXPECT_EQ(srun("/bin/echo %s%d%s %%", "a", "b", &out), 0);
    EXPECT_EQ(lines(out), V{"ab\n"});
    StringVectorFree(&out);
    EXPECT_EQ(srun("/bin/echo x%", &out), 0);
    EXPECT_EQ(lines(out), V{"x\n"});
    StringVectorFree(&out);
}

TEST(Srun, OverLongCommandsAreRefusedNotCut)
{
    std::string mark = "/tmp/spine_srun_long_" + std::to_string(getpid());
    // Filling one argument with COMMAND_MAX bytes pushes the built command past the bound; both
    // srun and RunCommand must return -1 without running touch at all.
    std::string big(COMMAND_MAX, 'a');
    StringVector* out = nullptr;
    EXPECT_EQ(srun("/usr/bin/touch %s %s", mark.c_str(), big.c_str(), &out), -1);
    EXPECT_NE(access(mark.c_str(), F_OK), 0);
    StringVectorFree(&out);
    EXPECT_EQ(RunCommand((std::string("/usr/bin/touch ") + mark + " " + big).c_str(), &out), -1);
    EXPECT_NE(access(mark.c_str(), F_OK), 0);
    StringVectorFree(&out);
    // RunCommand splits on blanks, so the two spaces make two arguments and echo joins them with
    // one.
    EXPECT_EQ(RunCommand("/bin/echo two  words", &out), 0);
    EXPECT_EQ(lines(out), V{"two words\n"});
    StringVectorFree(&out);
}

TEST(Compose, Lines)
{
    StringVector* extra = nullptr;
    StringVectorCreate(&extra);
    StringVectorAdd(extra, "e1\n");
    // Passing &extra lets ComposeMessage consume the vector and null the pointer; the expected
    // lines show extra's "e1\n" twice and a closing empty line.
    ComposeMessage("a %s %d\nb%a%m", "x", 7, extra, &extra);
    EXPECT_EQ(lines(MessageLines()), (V{"a x 7\n", "b\n", "e1\n", "e1\n", "\n"}));
    EXPECT_EQ(extra, nullptr);
}

TEST(FileType, LinksAreNotFollowed)
{
    std::string dir = "/tmp/spine_ft_" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    std::string file = dir + "/f", link = dir + "/l";
    std::ofstream(file) << "x";
    symlink(file.c_str(), link.c_str());
    // Links are judged as links, not by their target; a missing path gives -1 and the messages
    // gain an empty line and "path : File not found".
    EXPECT_EQ(IsFileType(file.c_str(), "regular"), 0);
    EXPECT_EQ(IsFileType(link.c_str(), "link"), 0);
    EXPECT_EQ(IsFileType(link.c_str(), "regular"), -1);
    EXPECT_EQ(IsFileType(dir.c_str(), "directory"), 0);
    EXPECT_EQ(IsFileType((dir + "/none").c_str(), "regular"), -1);
    EXPECT_EQ(lines(MessageLines()), (V{"\n", dir + "/none : File not found\n"}));
    unlink(link.c_str());
    unlink(file.c_str());
    rmdir(dir.c_str());
}

// Capacity starts at 500 and grows by 500: the 501st add makes 1000 and the 1001st makes 1500.
// Sorting is by text, so "10" comes before "2".
TEST(StringVectors, GrowSortRemoveAppend)
{
    StringVector* v = nullptr;
    ASSERT_EQ(StringVectorCreate(&v), 1);
    EXPECT_EQ(v->capacity, 500u);
    for (int i = 0; i < 1001; i++)
        ASSERT_EQ(StringVectorAdd(v, std::to_string(1000 - i).c_str()), 1);
    EXPECT_EQ(v->capacity, 1500u);
    StringVectorSort(v);
    EXPECT_STREQ(v->items[0], "0");
    EXPECT_STREQ(v->items[1], "1");
    EXPECT_STREQ(v->items[2], "10");
    EXPECT_TRUE(StringVectorContains(v, "500"));
    EXPECT_TRUE(StringVectorRemove(v, "500"));
    EXPECT_FALSE(StringVectorContains(v, "500"));
    EXPECT_EQ(v->count, 1000u);
    StringVector* w = nullptr;
    StringVectorCreate(&w);
    StringVectorAdd(w, "tail");
    // Move appends w's items to v and frees w, nulling the caller's pointer.
    EXPECT_EQ(StringVectorMove(v, &w), 1);
    EXPECT_EQ(w, nullptr);
    EXPECT_STREQ(v->items[v->count - 1], "tail");
    StringVectorFree(&v);
    EXPECT_EQ(v, nullptr);
    // A second free on the already nulled pointer is exercised here.
    StringVectorFree(&v);
}

}  // namespace
