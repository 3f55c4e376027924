// The reverse lookups of host_names.h against a fake resolver: each address
// is asked of the resolver once however often it is wanted; every lookup of
// a list is under way at once, and lookups that hang hold up the others no
// longer than themselves; one that is not over by its deadline counts as no
// name for the rest of the run (the record of the address is named by the
// address, again and again), whether its answer comes late or it waited in
// the queue past its deadline; the names found are forgotten with the
// lookups. Which names are shown, and which hosts lines the asynchronous
// resolver serves.
#include <arpa/inet.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/host_names.h"
#include "model/host_names_table.h"
#include "model/hosts.h"
#include "model/nodes.h"
#include "tests/unit/model/support.h"

namespace {

// 10.0.0.1 has a name, 10.0.0.2 none; 10.0.0.3, 10.0.1.* and 10.0.2.* are
// held until released.
struct Resolver {
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, int> calls;
    int held = 0;  // lookups waiting to be released
    bool released = false;
};
Resolver resolver;

std::string dotted(uint32_t address)
{
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

uint32_t addressOf(const char* text)
{
    in_addr a;
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

int fakeLookup(uint32_t address, char* name, size_t size)
{
    std::unique_lock<std::mutex> held(resolver.lock);
    std::string a = dotted(address);
    ++resolver.calls[a];
    if (a == "10.0.0.3" || a.rfind("10.0.1.", 0) == 0 || a.rfind("10.0.2.", 0) == 0) {
        ++resolver.held;
        resolver.changed.notify_all();
        resolver.changed.wait(held, [] { return resolver.released; });
        --resolver.held;
    }
    if (a == "10.0.0.2")
        return -1;
    std::snprintf(name, size, "%s", a == "10.0.0.1" ? "one.example" : "three.example");
    return 0;
}

int answerAll(uint32_t, char* name, size_t size)
{
    std::snprintf(name, size, "%s", "later.example");
    return 0;
}

struct hostent* noName(const char*)
{
    return nullptr;
}

int calls(const char* address)
{
    std::lock_guard<std::mutex> held(resolver.lock);
    return resolver.calls[address];
}

// Waits until count lookups are held by the resolver at once; false when
// they are not within a minute.
bool heldAtOnce(int count)
{
    std::unique_lock<std::mutex> held(resolver.lock);
    return resolver.changed.wait_for(held, std::chrono::minutes(1),
                                     [count] { return resolver.held >= count; });
}

// Waits until no lookup is under way (a minute at most).
bool noneUnderWay()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (host_lookups_under_way() > 0) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::vector<uint32_t> addresses(const char* prefix, int count)
{
    std::vector<uint32_t> out;
    for (int i = 1; i <= count; ++i)
        out.push_back(addressOf((prefix + std::to_string(i)).c_str()));
    return out;
}

class HostNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> held(resolver.lock);
            resolver.calls.clear();
            resolver.released = false;
        }
        HostLookups fake = {fakeLookup, noName};
        set_host_lookups(&fake);
        set_host_name_wait(std::chrono::hours(1));
    }
    void TearDown() override
    {
        release();
        set_host_name_wait(std::chrono::milliseconds(-1));
        set_host_lookups(nullptr);
    }
    void release()
    {
        std::lock_guard<std::mutex> held(resolver.lock);
        resolver.released = true;
        resolver.changed.notify_all();
    }
    // The name of the record made of an address.
    static std::string recordName(const char* address)
    {
        HostRecord* record = create_host_record(address);
        std::string name = record && record->h_name.bytes() ? record->h_name.bytes() : "(none)";
        free_host_record(record);
        return name;
    }
};

TEST_F(HostNames, EachAddressOnce)
{
    const uint32_t asked[] = {addressOf("10.0.0.1"), addressOf("10.0.0.2"),
                              addressOf("10.0.0.1"), addressOf("10.0.0.1")};
    start_host_lookups(asked, 4);
    const struct {
        const char* address;
        const char* name;  // of the record
    } cases[] = {{"10.0.0.1", "one.example"}, {"10.0.0.2", "10.0.0.2"},
                 {"10.0.0.1", "one.example"}};
    for (const auto& c : cases)
        EXPECT_EQ(recordName(c.address), c.name) << c.address;
    OutsideText name;
    EXPECT_TRUE(host_name_of(addressOf("10.0.0.1"), &name));
    EXPECT_EQ(name.bytes(), "one.example");
    EXPECT_FALSE(host_name_of(addressOf("10.0.0.2"), &name));
    EXPECT_EQ(calls("10.0.0.1"), 1);
    EXPECT_EQ(calls("10.0.0.2"), 1);
}

TEST_F(HostNames, AHangingLookupHoldsUpNobodyElse)
{
    const uint32_t asked[] = {addressOf("10.0.0.3"), addressOf("10.0.0.1"),
                              addressOf("10.0.0.2")};
    start_host_lookups(asked, 3);
    // Answered while the first lookup still hangs.
    EXPECT_EQ(recordName("10.0.0.1"), "one.example");
    EXPECT_EQ(recordName("10.0.0.2"), "10.0.0.2");
    EXPECT_EQ(host_lookups_under_way(), 1u);  // the one that hangs
    release();
    EXPECT_EQ(recordName("10.0.0.3"), "three.example");
    EXPECT_EQ(host_lookups_under_way(), 0u);
}

TEST_F(HostNames, HangingLookupsDoNotHoldUpTheQueue)
{
    // More hanging lookups than the first workers, queued before one that
    // /etc/hosts would answer at once: it is still asked, and in time.
    set_host_name_wait(std::chrono::seconds(60));
    std::vector<uint32_t> asked;
    for (int i = 1; i <= 20; ++i)
        asked.push_back(addressOf(("10.0.1." + std::to_string(i)).c_str()));
    asked.push_back(addressOf("10.0.0.1"));
    start_host_lookups(asked.data(), asked.size());
    EXPECT_EQ(recordName("10.0.0.1"), "one.example");
    release();
    EXPECT_EQ(recordName("10.0.1.20"), "three.example");
}

TEST_F(HostNames, NoNameInTimeIsNoNameForTheRun)
{
    // Past its deadline at once: not even asked of the resolver.
    set_host_name_wait(std::chrono::milliseconds(0));
    EXPECT_EQ(recordName("10.0.0.3"), "10.0.0.3");
    EXPECT_EQ(host_lookups_under_way(), 0u);
    // Waited for again, and for long: the same record, at once.
    set_host_name_wait(std::chrono::hours(1));
    EXPECT_EQ(recordName("10.0.0.3"), "10.0.0.3");
    EXPECT_EQ(calls("10.0.0.3"), 0);
    // New lookups start afresh.
    HostLookups later = {answerAll, noName};
    set_host_lookups(&later);
    EXPECT_EQ(recordName("10.0.0.3"), "later.example");
}

TEST_F(HostNames, EveryLookupOfAListIsUnderWayAtOnce)
{
    // Each lookup hangs until released: all of them are asked before any
    // has ended.
    std::vector<uint32_t> asked = addresses("10.0.1.", 100);
    start_host_lookups(asked.data(), asked.size());
    EXPECT_TRUE(heldAtOnce(100));
    release();
    for (int i : {1, 50, 100})
        EXPECT_EQ(recordName(("10.0.1." + std::to_string(i)).c_str()), "three.example") << i;
}

TEST_F(HostNames, LateAnswersAreNone)
{
    // Nobody waits while the deadline passes: an answer that comes after it
    // is none for the rest of the run.
    set_host_name_wait(std::chrono::milliseconds(300));
    const uint32_t late = addressOf("10.0.0.3");
    start_host_lookups(&late, 1);
    std::this_thread::sleep_until(host_lookup_deadline(late));
    release();
    ASSERT_TRUE(noneUnderWay());
    set_host_name_wait(std::chrono::hours(1));
    EXPECT_EQ(recordName("10.0.0.3"), "10.0.0.3");
    EXPECT_LE(calls("10.0.0.3"), 1);
}

TEST_F(HostNames, QueuedPastItsDeadlineIsNeverAsked)
{
    // As many hanging lookups as run at once; two more wait in the queue
    // until their deadline passes, with nobody waiting for them.
    std::vector<uint32_t> first = addresses("10.0.1.", host_names::kMostWorkers);
    start_host_lookups(first.data(), first.size());
    ASSERT_TRUE(heldAtOnce(host_names::kMostWorkers));
    set_host_name_wait(std::chrono::milliseconds(100));
    std::vector<uint32_t> queued = addresses("10.0.2.", 2);
    start_host_lookups(queued.data(), queued.size());
    std::this_thread::sleep_until(host_lookup_deadline(queued.back()));
    release();
    ASSERT_TRUE(noneUnderWay());
    EXPECT_EQ(calls("10.0.2.1") + calls("10.0.2.2"), 0);
    EXPECT_EQ(recordName("10.0.2.2"), "10.0.2.2");
    EXPECT_EQ(recordName("10.0.1.1"), "three.example");
}

TEST(HostNameFit, NamesShown)
{
    const std::string longest = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                                std::string(63, 'c') + "." + std::string(61, 'd');
    const struct {
        std::string name;
        bool fromNameServer;
        bool shown;
    } cases[] = {
        {"printer.example", true, true},
        {"PRT-1.lab", true, true},
        {"under_score.lab", true, true},
        {"x.-y.lab", true, true},  // only the first label may not begin with '-'
        {"trailing.dot.", true, true},
        {"10.7.0.9", true, true},
        {std::string(63, 'a') + ".lab", true, true},
        {longest, true, true},
        {longest + "d", true, false},  // 254 characters
        {std::string(64, 'a') + ".lab", true, false},
        {"", true, false},
        {".", true, false},
        {".lead", true, false},
        {"a..b", true, false},
        {"a..", true, false},
        {"-a.lab", true, false},
        {"a/b.lab", true, false},
        {"a b.lab", true, false},
        {"a:b.lab", true, false},
        {"a\\.b.lab", true, false},
        {"star*.lab", true, false},
        {"\x1b[2Jx.lab", true, false},
        {"caf\xc3\xa9.lab", true, false},
        // The hosts file's names as they stand, but for an empty one or
        // one that begins with a dot.
        {"caf\xc3\xa9.lab", false, true},
        {"under_score", false, true},
        {"", false, false},
        {".", false, false},
        {".hidden", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host_names::nameFit(c.name.c_str(), c.fromNameServer), c.shown)
            << c.name << " " << c.fromNameServer;
}

TEST(HostNameSources, AsynchronousOnlyForFilesAndDns)
{
    const struct {
        const char* line;  // after "hosts:"
        const char* order;
    } cases[] = {
        {" files dns", "fb"},
        {"\tdns\tfiles  ", "bf"},
        {" files", "f"},
        {" dns", "b"},
        {"", ""},
        {" files mdns4_minimal [NOTFOUND=return] dns", ""},
        {" files [NOTFOUND=return] dns", ""},
        {" files dns myhostname", ""},
        {" resolve [!UNAVAIL=return] dns", ""},
        {" files files", ""},
        {" files dns sss", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host_names::asyncOrder(c.line), c.order) << c.line;
}

}  // namespace
