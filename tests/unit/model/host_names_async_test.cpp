// The asynchronous resolver's parts: the pace of its name-server queries
// (a window that grows with answers, and with time while it stays full
// until the first loss, and halves once per round of losses; a retry time-out that
// follows the answer times within its bounds); the
// hosts file read once into the first name of each address; and its
// thread with the hosts file alone, which names from the file, and which
// ends without harm when the lookups it took pass their deadline before it
// could look at them (a stall of a busy machine); and the thread with a
// name server that never answers, which gives up the lookups nobody waits
// for at their deadline and ends, and with a list of 100,000 addresses
// under a name server that refuses, cannot be reached or never answers,
// which ends with every lookup.
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "model/host_names.h"
#include "model/host_names_file.h"
#include "model/host_names_pace.h"
#include "model/host_names_table.h"
#include "tests/unit/model/support.h"

namespace {

using host_names::QueryPace;
using std::chrono::milliseconds;

uint32_t addressOf(const char* text)
{
    in_addr a;
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

TEST(QueryPace, WindowGrowsWithAnswersAndHalvesOncePerRound)
{
    QueryPace pace;
    EXPECT_EQ(pace.window(), QueryPace::kFirstWindow);
    for (int i = 0; i < 20; ++i)
        pace.answered(milliseconds(5));
    EXPECT_EQ(pace.window(), QueryPace::kFirstWindow + 20);
    // Queries 1..200 asked; 150 and 160 lost: one cut. One asked after the
    // cut, lost too: another.
    pace.lost(150, 200);
    EXPECT_EQ(pace.window(), (QueryPace::kFirstWindow + 20) / 2);
    pace.lost(160, 200);
    pace.lost(200, 200);
    EXPECT_EQ(pace.window(), (QueryPace::kFirstWindow + 20) / 2);
    pace.lost(201, 260);
    EXPECT_EQ(pace.window(), (QueryPace::kFirstWindow + 20) / 4);
    // Never below the least, never above the most.
    for (uint64_t round = 1; round <= 20; ++round)
        pace.lost(1000 * round, 1000 * round);
    EXPECT_EQ(pace.window(), QueryPace::kLeastWindow);
    for (size_t i = 0; i < 2 * QueryPace::kMostWindow; ++i)
        pace.answered(milliseconds(5));
    EXPECT_EQ(pace.window(), QueryPace::kMostWindow);
}

TEST(QueryPace, AFullWindowDoublesUntilTheFirstLoss)
{
    QueryPace pace;
    pace.silent();
    pace.silent();
    EXPECT_EQ(pace.window(), 4 * QueryPace::kFirstWindow);
    for (int i = 0; i < 10; ++i)
        pace.silent();
    EXPECT_EQ(pace.window(), QueryPace::kMostWindow);
    // Answers do not end the growth (a name server that answers late and
    // loses nothing is asked as fast as its answers allow); a loss does.
    QueryPace answered, lost;
    answered.answered(milliseconds(300));
    answered.silent();
    EXPECT_EQ(answered.window(), 2 * (QueryPace::kFirstWindow + 1));
    lost.lost(1, 100);
    lost.silent();
    EXPECT_EQ(lost.window(), QueryPace::kFirstWindow / 2);
    answered.lost(1, 100);
    answered.silent();
    EXPECT_EQ(answered.window(), QueryPace::kFirstWindow + 1);
}

TEST(QueryPace, RetryFollowsTheAnswerTimesWithinItsBounds)
{
    const struct {
        const char* label;
        std::vector<int> answers;  // ms, in turn
        int lossRounds;            // after the answers
        milliseconds retry;
    } cases[] = {
        {"no answer yet", {}, 0, milliseconds(1000)},
        // The first answer: its time plus four times half of it.
        {"one answer of 100 ms", {100}, 0, milliseconds(300)},
        {"one answer of 60 ms", {60}, 0, milliseconds(200)},  // the shortest
        {"steady answers of 20 ms", std::vector<int>(50, 20), 0, milliseconds(200)},
        {"answers of 600 ms", {600, 600}, 0, milliseconds(1000)},  // the longest
        // A loss doubles it, up to the longest, until the next answer.
        {"a loss after 100 ms", {100}, 1, milliseconds(600)},
        {"two losses after 100 ms", {100}, 2, milliseconds(1000)},
        {"a loss before any answer", {}, 1, milliseconds(1000)},
    };
    for (const auto& c : cases) {
        QueryPace pace;
        for (int ms : c.answers)
            pace.answered(milliseconds(ms));
        for (int round = 1; round <= c.lossRounds; ++round)
            pace.lost(uint64_t(round) * 100, uint64_t(round) * 100);
        EXPECT_EQ(std::chrono::duration_cast<milliseconds>(pace.retryAfter()).count(),
                  c.retry.count())
            << c.label;
    }
    // An answer after a loss sets it from the answer times again.
    QueryPace pace;
    pace.answered(milliseconds(100));
    pace.lost(1, 1);
    pace.answered(milliseconds(100));
    EXPECT_LT(pace.retryAfter(), milliseconds(600));
}

TEST(HostsFile, FirstNameOfTheFirstLineOfAnAddress)
{
    using namespace std::string_literals;
    const std::string text =
        "# the site's hosts\n"
        "127.0.0.1\tlocalhost\n"
        "::1 ip6-localhost ip6-loopback\n"
        "10.1.0.1 first.lab first alias\n"
        "10.1.0.1 second.lab\n"
        "  \t10.1.0.2\t two.lab  \n"
        "10.1.0.3 three.lab # a note\n"
        "# 10.1.0.4 commented.lab\n"
        "10.1.0.5\n"
        "10.1.0.6#x six.lab\n"
        "10.1.0.7 seven.lab\r\n"
        "10.1.0.8 eight.lab\0hidden.lab\n"s
        "10.1.0 short.lab\n"
        "10.1.0.300 over.lab\n"
        "host.lab 10.1.0.9\n"
        "\n"
        "10.1.0.10 last.lab";
    host_names::HostsNames names;
    host_names::parseHostsText(text, &names);
    const struct {
        const char* address;
        const char* name;  // null: none
    } cases[] = {
        {"127.0.0.1", "localhost"}, {"10.1.0.1", "first.lab"},   {"10.1.0.2", "two.lab"},
        {"10.1.0.3", "three.lab"},  {"10.1.0.4", nullptr},       {"10.1.0.5", nullptr},
        {"10.1.0.6", nullptr},      {"10.1.0.7", "seven.lab"},   {"10.1.0.8", "eight.lab"},
        {"10.1.0.9", nullptr},      {"10.1.0.10", "last.lab"},   {"10.1.0.0", nullptr},
    };
    for (const auto& c : cases) {
        auto at = names.find(addressOf(c.address));
        if (c.name)
            EXPECT_TRUE(at != names.end() && at->second == c.name) << c.address;
        else
            EXPECT_TRUE(at == names.end()) << c.address << " " << at->second;
    }
    EXPECT_EQ(names.size(), 7u);
}

TEST(HostsFile, ReadFromAFile)
{
    const std::string dir = makeTempDir();
    writeFile(dir + "/hosts", "10.1.0.1 first.lab\n");
    host_names::HostsNames names;
    EXPECT_TRUE(host_names::readHostsFile(dir + "/hosts", &names));
    EXPECT_EQ(names[addressOf("10.1.0.1")], "first.lab");
    EXPECT_FALSE(host_names::readHostsFile(dir + "/none", &names));
    EXPECT_TRUE(names.empty());
    removeTree(dir);
}

// The asynchronous resolver with a hosts file of its own and no name
// server.
class HostsFileAlone : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = makeTempDir();
        std::string text;
        for (int i = 1; i <= 200; ++i)
            text += "10.2.0." + std::to_string(i) + " h" + std::to_string(i) + ".lab\n";
        writeFile(dir + "/hosts", text);
    }
    void TearDown() override
    {
        host_names::useSource(nullptr);
        set_host_name_wait(kHostNameWait);
        removeTree(dir);
    }
    void use(void (*afterTaking)())
    {
        host_names::Source source;
        source.order = "f";
        source.hostsFile = dir + "/hosts";
        source.afterTaking = afterTaking;
        host_names::useSource(&source);
    }
    // Waits until the resolver's thread has ended (a minute at most).
    static bool driverEnds()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (host_names::driverRunning()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(milliseconds(1));
        }
        return true;
    }
    std::string dir;
};

TEST_F(HostsFileAlone, NamesFromTheFile)
{
    use(nullptr);
    std::vector<uint32_t> list;
    for (int i = 1; i <= 201; ++i)
        list.push_back(addressOf(("10.2.0." + std::to_string(i)).c_str()));
    start_host_lookups(list.data(), list.size());
    std::string name;
    EXPECT_TRUE(host_name_of(addressOf("10.2.0.1"), &name));
    EXPECT_EQ(name, "h1.lab");
    EXPECT_TRUE(host_name_of(addressOf("10.2.0.200"), &name));
    EXPECT_EQ(name, "h200.lab");
    EXPECT_FALSE(host_name_of(addressOf("10.2.0.201"), &name));
    EXPECT_EQ(host_lookups_under_way(), 0u);
    EXPECT_TRUE(driverEnds());
}

// The stall: longer than the wait for a name.
constexpr milliseconds kShortWait{50};
void stallPastTheWait()
{
    std::this_thread::sleep_for(2 * kShortWait);
}

TEST_F(HostsFileAlone, LookupsPastTheirDeadlineWhenTakenEndTheThread)
{
    // The lookups the thread takes pass their deadline before it looks at
    // them: each is given up, and the thread ends (it neither cancels a
    // name-server channel it has not got nor waits for what it took).
    use(stallPastTheWait);
    set_host_name_wait(kShortWait);
    const uint32_t list[] = {addressOf("10.2.0.1"), addressOf("10.2.0.2")};
    start_host_lookups(list, 2);
    EXPECT_TRUE(driverEnds()) << "the resolver's thread still runs";
    EXPECT_EQ(host_lookups_under_way(), 0u);
    std::string name;
    EXPECT_FALSE(host_name_of(list[0], &name)) << name;
    // The next lookups start a thread again, and in time they are named.
    set_host_name_wait(std::chrono::hours(1));
    use(nullptr);
    EXPECT_TRUE(host_name_of(list[1], &name));
    EXPECT_EQ(name, "h2.lab");
    EXPECT_TRUE(driverEnds());
}

// A child with network and mount namespaces of its own, whose resolver
// (a resolv.conf of the test's) asks the name server at server. Runs body
// there and gives what went wrong, as text; empty when all went well.
std::string inNamespaces(const std::string& dir, const std::string& server,
                         std::string (*body)())
{
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "no namespaces of its own";
    writeFile(dir + "/resolv.conf", "nameserver " + server + "\n");
    // Without a resolv.conf the resolver asks 127.0.0.1 all the same.
    struct stat st;
    if (stat("/etc/resolv.conf", &st) == 0 &&
        mount((dir + "/resolv.conf").c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
        return "resolv.conf not replaced";
    int lo = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq up{};
    std::snprintf(up.ifr_name, sizeof up.ifr_name, "lo");
    if (ioctl(lo, SIOCGIFFLAGS, &up) != 0)
        return "no loopback";
    up.ifr_flags = short(up.ifr_flags | IFF_UP);
    if (ioctl(lo, SIOCSIFFLAGS, &up) != 0)
        return "loopback not up";
    close(lo);
    host_names::Source source;
    source.order = "b";
    host_names::useSource(&source);
    return body();
}

// Runs inNamespaces in a child and expects nothing to have gone wrong.
void expectInNamespaces(const std::string& server, std::string (*body)(), const char* label)
{
    host_names::useSource(nullptr);
    const std::string dir = makeTempDir();
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        std::string wrong = inNamespaces(dir, server, body);
        (void)!write(report[1], wrong.data(), wrong.size());
        _exit(0);
    }
    close(report[1]);
    std::string wrong;
    char buf[256];
    for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;)
        wrong.append(buf, size_t(n));
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    removeTree(dir);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label << ": status " << status;
    EXPECT_EQ(wrong, "") << label;
}

// A socket on the name server's port that takes the queries and never
// answers; -1 when it cannot be bound.
int silentNameServer()
{
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(53);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int server = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
        return -1;
    return server;
}

// Waits (a minute at most) until the lookups nobody waits for have ended,
// as the watched descriptor tells, and the resolver's thread with them.
std::string lookupsEnd()
{
    pollfd p = {host_lookup_descriptor(), POLLIN, 0};
    if (poll(&p, 1, 60000) != 1)
        return "the lookups never ended; ";
    std::string wrong;
    if (host_lookups_under_way() != 0)
        wrong += "lookups still under way; ";
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (host_names::driverRunning() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(milliseconds(1));
    if (host_names::driverRunning())
        wrong += "the resolver's thread still runs; ";
    return wrong;
}

// The lookups of a name server that never answers: given up at their
// deadline, each asked once.
std::string lookupsOfASilentNameServer()
{
    int server = silentNameServer();
    if (server < 0)
        return "no name server";
    // A deadline well before the first time to ask again (one second), and
    // before the resolver's own time-out.
    set_host_name_wait(milliseconds(200));
    watch_host_lookups(true);
    const uint32_t list[] = {addressOf("10.9.0.1"), addressOf("10.9.0.2")};
    start_host_lookups(list, 2);
    // Nobody waits for them: the descriptor tells when the last one ended.
    std::string wrong = lookupsEnd();
    const auto now = std::chrono::steady_clock::now();
    for (uint32_t a : list)
        if (now < host_lookup_deadline(a))
            wrong += "a lookup ended before its deadline; ";
    // Each address was asked once: the deadline came before the time to
    // ask again, and nothing but the deadline ended the lookups.
    char query[512];
    int queries = 0;
    while (recv(server, query, sizeof query, 0) > 0)
        queries++;
    if (queries != 2)
        wrong += std::to_string(queries) + " queries asked of the name server; ";
    std::string name;
    if (host_name_of(list[0], &name))
        wrong += "a name came: " + name;
    return wrong;
}

TEST(SilentNameServer, LookupsNobodyWaitsForEndAtTheirDeadline)
{
    expectInNamespaces("127.0.0.1", lookupsOfASilentNameServer, "silent");
}

// A list of 100,000 addresses, nobody waiting: every lookup ends without
// a name, and the resolver's thread ends.
constexpr int kLongList = 100000;
std::string longListEnds(milliseconds wait)
{
    set_host_name_wait(wait);
    watch_host_lookups(true);
    std::vector<uint32_t> list;
    for (int i = 0; i < kLongList; ++i)
        list.push_back(htonl(0x0a000000u + uint32_t(i)));
    start_host_lookups(list.data(), list.size());
    std::string wrong = lookupsEnd();
    std::string name;
    if (host_name_of(list[kLongList - 1], &name))
        wrong += "a name came: " + name;
    return wrong;
}

// A name server that refuses (nothing listens on its port) or cannot be
// reached (no route to it) fails each query at once: a list of 100,000
// ends long before its deadline, however the failures come (at the send,
// or with the next read), and one that never answers ends at it.
std::string longListOfAFailingNameServer()
{
    return longListEnds(std::chrono::hours(1));
}

std::string longListOfASilentNameServer()
{
    if (silentNameServer() < 0)
        return "no name server";
    return longListEnds(milliseconds(300));
}

TEST(DeadNameServer, ALongListEndsWithEveryLookup)
{
    expectInNamespaces("127.0.0.1", longListOfAFailingNameServer, "refusing");
    expectInNamespaces("192.0.2.1", longListOfAFailingNameServer, "unroutable");
    expectInNamespaces("127.0.0.1", longListOfASilentNameServer, "silent");
}

}  // namespace
