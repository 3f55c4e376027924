// ShowMessage of the runtime's unit tests: records every message; the
// suite's state directory (the rewrite lock's) in a private folder; the
// tests' scratch folders.
#include "spine_support.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/nls.h"
#include "runtime/root_lock.h"

std::vector<ShownMessage>& Shown()
{
    static std::vector<ShownMessage> shown;
    return shown;
}

std::string ShownText()
{
    std::string all;
    for (auto& m : Shown())
        all += m.text;
    return all;
}

void test_show_message(const char* text, int kind, const char* tag, const char* extra)
{
    Shown().push_back({text ? text : "", kind, tag ? tag : ""});
}
// Registered as the program's ShowMessage before any test runs.
const bool testMessageSinkSet = (SetMessageSink(test_show_message), true);

namespace {
// The locks of the rewrites the tests make live in a folder of their own,
// never in the host's /var/lib/corvane.
class PrivateStateDirectory : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/spine_state.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        SetStateDirectoryForTest((dir_ + "/corvane").c_str());
    }
    void TearDown() override
    {
        SetStateDirectoryForTest(nullptr);
        (void)!std::system(("rm -rf '" + dir_ + "'").c_str());
    }

private:
    std::string dir_;
};
::testing::Environment* const privateState =
    ::testing::AddGlobalTestEnvironment(new PrivateStateDirectory);
}  // namespace

Args::Args(std::vector<std::string> words) : argc((int)words.size()), texts(std::move(words))
{
    for (auto& t : texts)
        argv.push_back(&t[0]);
    argv.push_back(nullptr);
}

std::vector<std::string> Args::rest() const
{
    std::vector<std::string> r;
    for (int i = 0; i < argc; i++)
        r.push_back(argv[i]);
    return r;
}

void ScratchFolder::makeScratch(const char* stem)
{
    std::string path = std::string("/tmp/") + stem + ".XXXXXX";
    std::vector<char> tmpl(path.begin(), path.end());
    tmpl.push_back('\0');
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl.data();
}

void ScratchFolder::removeScratch()
{
    if (!dir.empty())
        (void)!std::system(("rm -rf '" + dir + "'").c_str());
}

void ScratchFolder::write(const std::string& name, const std::string& text)
{
    std::ofstream(at(name)) << text;
}

void ScratchFolder::folder(const std::string& name, uid_t owner, mode_t mode)
{
    ASSERT_EQ(mkdir(at(name).c_str(), 0755), 0);
    ASSERT_EQ(chown(at(name).c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(at(name).c_str(), mode), 0);
}
