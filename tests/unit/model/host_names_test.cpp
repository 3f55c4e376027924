// The reverse lookups of host_names.h against a fake resolver: each address
// is asked of the resolver once however often it is wanted; lookups that
// hang, even more of them than the first workers, hold up the others no
// longer than themselves; one that is not over by
// its deadline counts as no name for the rest of the run (the record of the
// address is named by the address, again and again); the names found are
// forgotten with the lookups.
#include <arpa/inet.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "model/host_names.h"
#include "model/hosts.h"
#include "model/nodes.h"
#include "tests/unit/model/support.h"

namespace {

// 10.0.0.1 has a name, 10.0.0.2 none; 10.0.0.3 and 10.0.1.* are held until
// released.
struct Resolver {
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, int> calls;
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
    if (a == "10.0.0.3" || a.rfind("10.0.1.", 0) == 0)
        resolver.changed.wait(held, [] { return resolver.released; });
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
        set_host_name_wait(kHostNameWait);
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
        std::string name = record && record->h_name ? record->h_name : "(none)";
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
    std::string name;
    EXPECT_TRUE(host_name_of(addressOf("10.0.0.1"), &name));
    EXPECT_EQ(name, "one.example");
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

}  // namespace
