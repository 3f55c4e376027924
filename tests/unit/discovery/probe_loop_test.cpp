// Probe bound, and the walk over addresses whose probes
// cannot be sent or cannot be started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "discovery/probe_loop.h"
#include "discovery/search_list.h"

namespace {

TEST(ProbeLoop, BoundIsTheOpenableDescriptorsLessFour)
{
    EXPECT_EQ(compute_max_connections(20), 16);
    EXPECT_EQ(compute_max_connections(240), 236);
    // With few descriptors left the count stops there: a child process with
    // a low hard limit (the soft limit is raised to it first).
    pid_t pid = fork();
    if (pid == 0) {
        rlimit rl{30, 30};
        setrlimit(RLIMIT_NOFILE, &rl);
        int open_now = 0;
        for (int fd = 0; fd < 30; ++fd)
            if (fcntl(fd, F_GETFD) != -1)
                ++open_now;
        _exit(compute_max_connections(240) == 30 - open_now - 4 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A starter that answers from a script of results per address (the last
// one repeats) and notes every address it is given.
std::map<std::string, std::vector<ProbeStart>> script;
std::vector<std::string> tried;

ProbeStart scripted_start(const char* address)
{
    tried.push_back(address);
    std::vector<ProbeStart>& results = script[address];
    if (results.empty())
        return ProbeStart::Unreachable;
    ProbeStart r = results.front();
    if (results.size() > 1)
        results.erase(results.begin());
    return r;
}

class ProbeWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        search_reset();
        script.clear();
        tried.clear();
        set_probe_starter(scripted_start);
    }
    void TearDown() override
    {
        set_probe_starter(nullptr);
        search_reset();
    }
    static std::vector<std::string> range(int from, int to)
    {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i)
            out.push_back("10.0.0." + std::to_string(i));
        return out;
    }
};

// Addresses that cannot be sent to are each tried once and the walk goes
// on to the end, without lowering the bound. A start that fails for a local
// reason is tried again.
TEST_F(ProbeWalk, UnreachableAddressesAreWalkedToTheEnd)
{
    Ipv4 first, last;
    parse_dotted("10.0.0.1", &first);
    parse_dotted("10.0.0.200", &last);
    ASSERT_EQ(search_add_range(first, last), 0);
    script["10.0.0.7"] = {ProbeStart::NotStarted, ProbeStart::Unreachable};
    EXPECT_EQ(probe_all(240), 0);
    std::vector<std::string> want = range(1, 7);
    want.push_back("10.0.0.7");
    for (const std::string& a : range(8, 200))
        want.push_back(a);
    EXPECT_EQ(tried, want);
    EXPECT_FALSE(search_addresses_left());
    EXPECT_EQ(probes_outstanding(), 0);
    // Only the failed start lowered the bound.
    EXPECT_EQ(max_connections(), compute_max_connections(240) - 1);
}

// Starts that keep failing while nothing is in flight end the run.
TEST_F(ProbeWalk, StartsThatKeepFailingEndTheRun)
{
    Ipv4 a;
    parse_dotted("10.0.0.1", &a);
    ASSERT_EQ(search_add_host(a), 0);
    script["10.0.0.1"] = {ProbeStart::NotStarted};
    EXPECT_EQ(probe_all(20), -1);
    EXPECT_TRUE(search_addresses_left());
    EXPECT_GE(tried.size(), 3u);
}

}  // namespace
