// The asynchronous resolver: the hosts file read once into the first name
// of each address; its thread with the hosts file alone, which names from
// the file, and which ends without harm when the lookups it took pass
// their deadline before it could look at them (a stall of a busy machine);
// and its thread with a name server of the test's in namespaces of a child
// (never answering, refusing, unreachable, or dropping chosen queries):
// lookups nobody waits for end at their deadline, a list of 100,000 ends
// with every lookup, a name server that answers nothing is asked only the
// first window's names, at each of resolv.conf's attempts, a lost query is
// asked again first, at its due time, and a silent first name server is
// passed for the second that answers.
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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/host_names.h"
#include "model/host_names_file.h"
#include "model/host_names_pace.h"
#include "model/host_names_table.h"
#include "tests/unit/model/support.h"

namespace {

using std::chrono::milliseconds;

uint32_t addressOf(const char* text)
{
    in_addr a;
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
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
        set_host_name_wait(milliseconds(-1));
        set_host_list_wait(milliseconds(-1));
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
    OutsideText name;
    EXPECT_TRUE(host_name_of(addressOf("10.2.0.1"), &name));
    EXPECT_EQ(name.bytes(), "h1.lab");
    EXPECT_TRUE(host_name_of(addressOf("10.2.0.200"), &name));
    EXPECT_EQ(name.bytes(), "h200.lab");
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
    set_host_list_wait(kShortWait);
    const uint32_t list[] = {addressOf("10.2.0.1"), addressOf("10.2.0.2")};
    start_host_lookups(list, 2);
    EXPECT_TRUE(driverEnds()) << "the resolver's thread still runs";
    EXPECT_EQ(host_lookups_under_way(), 0u);
    OutsideText name;
    EXPECT_FALSE(host_name_of(list[0], &name)) << name.bytes();
    // The next lookups start a thread again, and in time they are named.
    set_host_list_wait(std::chrono::hours(1));
    use(nullptr);
    EXPECT_TRUE(host_name_of(list[1], &name));
    EXPECT_EQ(name.bytes(), "h2.lab");
    EXPECT_TRUE(driverEnds());
}

// A child with network and mount namespaces of its own, whose resolver
// (a resolv.conf of the test's) asks the name server at server (or those
// it names, separated by spaces, in turn), with resolv.conf's options
// line when given. Runs body there and gives what went wrong, as text;
// empty when all went well.
std::string inNamespaces(const std::string& dir, const std::string& server,
                         std::string (*body)(), const std::string& options)
{
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "no namespaces of its own";
    std::string conf;
    for (size_t from = 0; from < server.size();) {
        const size_t space = std::min(server.find(' ', from), server.size());
        conf += "nameserver " + server.substr(from, space - from) + "\n";
        from = space + 1;
    }
    if (!options.empty())
        conf += "options " + options + "\n";
    writeFile(dir + "/resolv.conf", conf);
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
void expectInNamespaces(const std::string& server, std::string (*body)(), const char* label,
                        const std::string& options = "")
{
    host_names::useSource(nullptr);
    const std::string dir = makeTempDir();
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        std::string wrong = inNamespaces(dir, server, body, options);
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

// A socket on the name server's port (of 127.0.0.1, or another address of
// the loopback) that takes the queries and never answers; -1 when it
// cannot be bound.
int silentNameServer(uint32_t address = INADDR_LOOPBACK)
{
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(53);
    at.sin_addr.s_addr = htonl(address);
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

// The questions a silent name server's socket took, by how many times
// each was asked.
std::unordered_map<std::string, int> questionsTaken(int server)
{
    std::unordered_map<std::string, int> asked;
    char query[512];
    for (ssize_t n; (n = recv(server, query, sizeof query, 0)) > 0;)
        if (n > 12)
            ++asked[std::string(query + 12, size_t(n) - 12)];
    return asked;
}

// The lookups of a name server that never answers: given up at their
// deadline, each asked at each of resolv.conf's attempts (two: the test's
// resolv.conf has no options) and no more.
std::string lookupsOfASilentNameServer()
{
    int server = silentNameServer();
    if (server < 0)
        return "no name server";
    // The whole wait: 100 ms for each attempt, well before the resolver's
    // own retry time-out.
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
    const std::unordered_map<std::string, int> asked = questionsTaken(server);
    if (asked.size() != 2)
        wrong += std::to_string(asked.size()) + " names asked; ";
    for (const auto& [question, times] : asked)
        if (times != 2)
            wrong += "a question asked " + std::to_string(times) + " times; ";
    OutsideText name;
    if (host_name_of(list[0], &name))
        wrong += "a name came: " + name.bytes();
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
    OutsideText name;
    if (host_name_of(list[kLongList - 1], &name))
        wrong += "a name came: " + name.bytes();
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
    const int server = silentNameServer();
    if (server < 0)
        return "no name server";
    std::string wrong = longListEnds(milliseconds(300));
    // Only the first window's names were asked, each at most at each
    // attempt: the rest ended at their wait.
    const std::unordered_map<std::string, int> asked = questionsTaken(server);
    if (asked.size() != host_names::QueryPace::kFirstWindow)
        wrong += std::to_string(asked.size()) + " names asked of the name server; ";
    for (const auto& [question, times] : asked)
        if (times > 2)
            wrong += "a question asked " + std::to_string(times) + " times; ";
    return wrong;
}

TEST(DeadNameServer, ALongListEndsWithEveryLookup)
{
    expectInNamespaces("127.0.0.1", longListOfAFailingNameServer, "refusing");
    expectInNamespaces("192.0.2.1", longListOfAFailingNameServer, "unroutable");
    expectInNamespaces("127.0.0.1", longListOfASilentNameServer, "silent");
}

// A name server of the test's on 127.0.0.1:53, on a thread: it answers
// each reverse query in turn with the name "h-A-B-C-D.test" of its
// address, taking `pause` over each, but drops the queries `drop` chooses
// (by the address's query name and how many times it was asked), and logs
// the names it was asked, in order.
class DroppingNameServer {
public:
    using Drop = std::function<bool(const std::string& name, int nth)>;
    explicit DroppingNameServer(Drop drop, std::chrono::microseconds pause = {})
        : drop_(std::move(drop)), pause_(pause)
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(53);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        timeval tick{0, 50000};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0)
            thread_ = std::thread([this] { serve(); });
    }
    ~DroppingNameServer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        close(fd_);
    }
    bool serving() const { return thread_.joinable(); }
    std::vector<std::string> log()
    {
        std::lock_guard<std::mutex> held(lock_);
        return log_;
    }
    // The name an address is answered with, and the name its query asks.
    static std::string nameOf(uint32_t address)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(&address);
        return "h-" + std::to_string(b[0]) + "-" + std::to_string(b[1]) + "-" +
               std::to_string(b[2]) + "-" + std::to_string(b[3]) + ".test";
    }
    static std::string queryOf(uint32_t address)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(&address);
        return std::to_string(b[3]) + "." + std::to_string(b[2]) + "." + std::to_string(b[1]) +
               "." + std::to_string(b[0]) + ".in-addr.arpa";
    }

private:
    // Header (12 bytes: id, flags, four counts), the question's name as
    // labels, type, class; the answer repeats header and question with
    // flags 0x8180 and one answer: a pointer to the question's name, type
    // 12, class 1, TTL, the length of the data and the name as labels.
    void serve()
    {
        unsigned char q[512];
        while (!stop_) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = recvfrom(fd_, q, sizeof q, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 12)
                continue;
            std::string name;
            size_t at = 12;
            while (at < size_t(n) && q[at] != 0 && at + 1 + q[at] < size_t(n)) {
                name += (name.empty() ? "" : ".") + std::string(reinterpret_cast<char*>(q + at + 1), q[at]);
                at += 1 + q[at];
            }
            const size_t end = at + 5;
            if (end > size_t(n))
                continue;
            int nth;
            {
                std::lock_guard<std::mutex> held(lock_);
                log_.push_back(name);
                nth = ++asked_[name];
            }
            if (drop_(name, nth))
                continue;
            std::this_thread::sleep_for(pause_);
            std::vector<unsigned char> a(q, q + end);
            a[2] = 0x81;
            a[3] = 0x80;
            a[6] = 0, a[7] = 1, a[8] = a[9] = a[10] = a[11] = 0;
            in_addr address;
            std::string dotted;
            for (size_t part = name.find(".in-addr"), i = 0; i < 4 && part != std::string::npos; ++i) {
                const size_t dot = name.rfind('.', part - 1);
                dotted += (dotted.empty() ? "" : ".") + name.substr(dot == std::string::npos ? 0 : dot + 1,
                                                                   part - (dot == std::string::npos ? 0 : dot + 1));
                part = dot;
            }
            if (inet_pton(AF_INET, dotted.c_str(), &address) != 1)
                continue;
            std::vector<unsigned char> data;
            std::string answer = nameOf(address.s_addr);
            for (size_t from = 0; from <= answer.size();) {
                size_t dot = answer.find('.', from);
                if (dot == std::string::npos)
                    dot = answer.size();
                data.push_back(static_cast<unsigned char>(dot - from));
                data.insert(data.end(), answer.begin() + long(from), answer.begin() + long(dot));
                from = dot + 1;
            }
            data.push_back(0);
            const unsigned char rr[] = {0xC0, 0x0C, 0, 12, 0, 1, 0, 0, 0, 60,
                                        0, static_cast<unsigned char>(data.size())};
            a.insert(a.end(), rr, rr + sizeof rr);
            a.insert(a.end(), data.begin(), data.end());
            sendto(fd_, a.data(), a.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        }
    }

    Drop drop_;
    std::chrono::microseconds pause_;
    int fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<std::string> log_;
    std::unordered_map<std::string, int> asked_;
};

std::vector<uint32_t> listOf(int n, const char* prefix)
{
    std::vector<uint32_t> list;
    for (int i = 1; i <= n; ++i)
        list.push_back(addressOf((std::string(prefix) + std::to_string(i / 250) + "." +
                                  std::to_string(i % 250 + 1)).c_str()));
    return list;
}

// Every address of the list named as the name server names it.
std::string everyNamed(const std::vector<uint32_t>& list)
{
    std::string wrong;
    for (uint32_t a : list) {
        OutsideText name;
        if (!host_name_of(a, &name) || name.bytes() != DroppingNameServer::nameOf(a))
            wrong += "not named: " + DroppingNameServer::queryOf(a) + " (" + name.bytes() + "); ";
    }
    return wrong;
}

// A list of 1,500 whose first query is dropped, under a name server that
// answers two thousand a second: the loss is seen by the answers to the
// queries asked after it, and the address is asked again first, ahead of
// the addresses not asked yet (before the second half).
std::string aLostQueryIsAskedAgainFirst()
{
    const std::vector<uint32_t> list = listOf(1500, "10.4.");
    const std::string first = DroppingNameServer::queryOf(list[0]);
    DroppingNameServer server([&](const std::string& name, int nth) { return name == first && nth == 1; },
                              std::chrono::microseconds(500));
    if (!server.serving())
        return "no name server";
    set_host_name_wait(std::chrono::seconds(30));
    start_host_lookups(list.data(), list.size());
    std::string wrong = everyNamed(list);
    const std::vector<std::string> log = server.log();
    std::vector<size_t> at;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i] == first)
            at.push_back(i);
    const auto half = std::find(log.begin(), log.end(), DroppingNameServer::queryOf(list[750]));
    if (at.size() != 2)
        wrong += "asked " + std::to_string(at.size()) + " times; ";
    else if (half == log.end() || long(at[1]) > half - log.begin())
        wrong += "asked again at " + std::to_string(at[1]) + ", after the 751st address; ";
    return wrong;
}

// The last address of a list, whose first query is dropped: no later
// answer shows the loss, which counts when the retry time-out (as the
// answers went, at least 200 ms) is up, and the address is asked again,
// well within the wait for its name (3 s). The last of another list, whose
// every query is dropped, is asked at each of resolv.conf's attempts
// (glibc's default, two) and again within them, as a dropped query is,
// up to kMostAsks times besides.
std::string aLostQueryIsAskedAgainAtItsDueTime()
{
    const uint32_t once = addressOf("10.6.0.1"), never = addressOf("10.6.0.2");
    const std::string onceName = DroppingNameServer::queryOf(once);
    const std::string neverName = DroppingNameServer::queryOf(never);
    DroppingNameServer server([&](const std::string& name, int nth) {
        return (name == onceName && nth == 1) || name == neverName;
    });
    if (!server.serving())
        return "no name server";
    set_host_name_wait(std::chrono::seconds(3));
    OutsideText name;
    std::string wrong;
    const std::pair<const char*, uint32_t> lists[] = {{"10.5.", once}, {"10.7.", never}};
    for (const auto& [prefix, last] : lists) {
        std::vector<uint32_t> list = listOf(50, prefix);
        list.push_back(last);
        const auto asked = std::chrono::steady_clock::now();
        start_host_lookups(list.data(), list.size());
        const bool named = host_name_of(last, &name);
        if (last == once && (!named || name.bytes() != DroppingNameServer::nameOf(once)))
            wrong += "the address asked again was not named; ";
        else if (last == once && std::chrono::steady_clock::now() - asked >= std::chrono::seconds(3))
            wrong += "named at its deadline only; ";
        if (last == never && named)
            wrong += "a dropped address was named: " + name.bytes() + "; ";
        list.pop_back();
        wrong += everyNamed(list);
    }
    const std::vector<std::string> log = server.log();
    const auto times = [&](const std::string& n) { return std::count(log.begin(), log.end(), n); };
    if (times(onceName) != 2)
        wrong += onceName + " asked " + std::to_string(times(onceName)) + " times; ";
    if (times(neverName) < 2 || times(neverName) > 2 + 7)
        wrong += neverName + " asked " + std::to_string(times(neverName)) + " times; ";
    return wrong;
}

// With one attempt (resolv.conf's attempts:1), the last address of a list,
// whose first query is dropped, is asked again within that attempt and
// named: a query the server dropped uses up none of the site's attempts.
std::string aDroppedQueryIsNoAttempt()
{
    const uint32_t once = addressOf("10.8.0.1");
    const std::string onceName = DroppingNameServer::queryOf(once);
    DroppingNameServer server(
        [&](const std::string& name, int nth) { return name == onceName && nth == 1; });
    if (!server.serving())
        return "no name server";
    set_host_name_wait(std::chrono::seconds(3));
    std::vector<uint32_t> list = listOf(50, "10.9.");
    list.push_back(once);
    start_host_lookups(list.data(), list.size());
    OutsideText name;
    std::string wrong;
    if (!host_name_of(once, &name) || name.bytes() != DroppingNameServer::nameOf(once))
        wrong += "the address whose query was dropped was not named; ";
    list.pop_back();
    wrong += everyNamed(list);
    const std::vector<std::string> log = server.log();
    const auto times = std::count(log.begin(), log.end(), onceName);
    if (times != 2)
        wrong += onceName + " asked " + std::to_string(times) + " times; ";
    return wrong;
}

TEST(DroppingNameServer, LostQueriesAreAskedAgain)
{
    expectInNamespaces("127.0.0.1", aLostQueryIsAskedAgainFirst, "first in line");
    expectInNamespaces("127.0.0.1", aLostQueryIsAskedAgainAtItsDueTime, "at its due time");
    expectInNamespaces("127.0.0.1", aDroppedQueryIsNoAttempt, "one attempt", "attempts:1");
}

// resolv.conf names a silent first name server (127.0.0.2) and a second
// that answers: a list of 1,000 is named whole from the second. The first
// window's names wait the first server's time-out, then go on to the
// second; the silence is counted for the first server alone, and the names
// after them pass it: it is asked only the first window's names, once each.
std::string namedPastASilentFirstServer()
{
    const int silent = silentNameServer(0x7f000002);
    if (silent < 0)
        return "no silent name server";
    DroppingNameServer second([](const std::string&, int) { return false; });
    if (!second.serving())
        return "no name server";
    // Each server's time-out: a quarter of the whole wait (two attempts).
    set_host_name_wait(std::chrono::seconds(4));
    const std::vector<uint32_t> list = listOf(1000, "10.3.");
    start_host_lookups(list.data(), list.size());
    std::string wrong = everyNamed(list);
    const std::unordered_map<std::string, int> asked = questionsTaken(silent);
    if (asked.size() > host_names::QueryPace::kFirstWindow)
        wrong += std::to_string(asked.size()) + " names asked of the silent server; ";
    for (const auto& [question, times] : asked)
        if (times != 1)
            wrong += "a question asked " + std::to_string(times) + " times of the silent server; ";
    return wrong;
}

TEST(TwoNameServers, ASilentFirstServerIsPassed)
{
    expectInNamespaces("127.0.0.2 127.0.0.1", namedPastASilentFirstServer, "silent first");
}

}  // namespace
