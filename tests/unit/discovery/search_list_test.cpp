// Search list: parsing, insertion without overlaps and the address walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/search_list.h"

namespace {

// Parses a dotted address for use in an expectation and fails the test, naming the text, when it
// does not parse; the result is 0 then.
Ipv4 ip(const char* text)
{
    Ipv4 a = 0;
    EXPECT_EQ(parse_dotted(text, &a), 0) << text;
    return a;
}

std::vector<std::string> walk()
{
    std::vector<std::string> out;
    char buf[16];
    while (search_next_address(buf) == 0)
        out.push_back(buf);
    return out;
}

class SearchList : public ::testing::Test {
protected:
    void SetUp() override { search_reset(); }
    void TearDown() override { search_reset(); }
};

// Exactly four octets of 0 to 255 are accepted, with no empty octet and no surrounding spaces. A
// range needs exactly one dash with an address on each side.
TEST(DottedAddress, Parsing)
{
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"10.0.0.1", true},   {"0.0.0.0", true},    {"255.255.255.255", true},
        {"10.0.0.256", false}, {"10.0.0", false},   {"10.0.0.1.2", false},
        {"10.0.0.x", false},  {"", false},          {"10..0.1", false},
        {" 10.0.0.1", false}, {"10.0.0.1 ", false}, {"1000.0.0.1", false},
    };
    for (const Case& c : cases) {
        Ipv4 a;
        EXPECT_EQ(parse_dotted(c.text, &a) == 0, c.ok) << c.text;
    }
    Ipv4 first, last;
    EXPECT_EQ(parse_range("10.0.0.1-10.0.0.9", &first, &last), 0);
    EXPECT_EQ(first, ip("10.0.0.1"));
    EXPECT_EQ(last, ip("10.0.0.9"));
    EXPECT_EQ(parse_range("10.0.0.1", &first, &last), -1);
    EXPECT_EQ(parse_range("10.0.0.1-", &first, &last), -1);
    EXPECT_EQ(parse_range("10.0.0.1-10.0.0.2-10.0.0.3", &first, &last), -1);
}

TEST(DottedAddress, NetworkIntervalAndIncrement)
{
    Ipv4 first, last;
    network_interval(ip("10.1.0.0"), &first, &last);
    EXPECT_EQ(first, ip("10.1.1.1"));
    EXPECT_EQ(last, ip("10.1.254.254"));
    network_interval(ip("0.0.0.0"), &first, &last);
    EXPECT_EQ(first, ip("1.1.1.1"));
    EXPECT_EQ(last, ip("254.254.254.254"));
    network_interval(ip("10.1.2.3"), &first, &last);
    EXPECT_EQ(first, ip("10.1.2.3"));
    EXPECT_EQ(last, ip("10.1.2.3"));

    EXPECT_EQ(next_ipv4(ip("10.0.0.1")), ip("10.0.0.2"));
    EXPECT_EQ(next_ipv4(ip("10.0.0.254")), ip("10.0.1.1"));
    EXPECT_EQ(next_ipv4(ip("10.0.254.254")), ip("10.1.1.1"));
    EXPECT_EQ(next_ipv4(ip("10.0.0.255")), ip("10.0.0.0"));
    EXPECT_EQ(next_ipv4(ip("10.0.0.0")), ip("10.0.0.1"));
}

TEST_F(SearchList, RangeAcrossAnOctet)
{
    ASSERT_EQ(search_add_range(ip("10.0.0.250"), ip("10.0.1.2")), 0);
    EXPECT_EQ(walk(), (std::vector<std::string>{"10.0.0.250", "10.0.0.251", "10.0.0.252",
                                                "10.0.0.253", "10.0.0.254", "10.0.1.1",
                                                "10.0.1.2"}));
    char buf[16];
    EXPECT_EQ(search_next_address(buf), -1);
    EXPECT_FALSE(search_addresses_left());
}

// A range may start at .0: that address itself comes first.
TEST_F(SearchList, RangeFromZero)
{
    ASSERT_EQ(search_add_range(ip("10.0.0.0"), ip("10.0.0.3")), 0);
    EXPECT_EQ(walk(),
              (std::vector<std::string>{"10.0.0.0", "10.0.0.1", "10.0.0.2", "10.0.0.3"}));
}

TEST_F(SearchList, RangeStartingAt255YieldsOnlyItsFirstAddress)
{
    ASSERT_EQ(search_add_range(ip("10.0.0.255"), ip("10.0.1.3")), 0);
    ASSERT_EQ(search_add_host(ip("10.0.2.1")), 0);
    EXPECT_EQ(walk(), (std::vector<std::string>{"10.0.0.255", "10.0.2.1"}));
}

TEST_F(SearchList, HostsAreWalkedSorted)
{
    ASSERT_EQ(search_add_host(ip("10.0.0.9")), 0);
    ASSERT_EQ(search_add_host(ip("10.0.0.3")), 0);
    ASSERT_EQ(search_add_network(ip("9.1.2.0")), 0);
    std::vector<std::string> w = walk();
    ASSERT_EQ(w.size(), 254u + 2u);
    EXPECT_EQ(w.front(), "9.1.2.1");
    EXPECT_EQ(w[253], "9.1.2.254");
    EXPECT_EQ(w[254], "10.0.0.3");
    EXPECT_EQ(w[255], "10.0.0.9");
}

TEST_F(SearchList, Overlaps)
{
    ASSERT_EQ(search_add_range(ip("10.0.0.1"), ip("10.0.0.5")), 0);
    ASSERT_EQ(search_add_host(ip("10.1.1.5")), 0);
    EXPECT_EQ(search_add_range(ip("10.0.0.5"), ip("10.0.0.9")), -1) << "touching in one address";
    EXPECT_EQ(search_add_range(ip("10.0.0.6"), ip("10.0.0.9")), 0) << "adjacent";
    EXPECT_EQ(search_add_host(ip("10.1.1.5")), -1) << "same host twice";
    EXPECT_EQ(search_add_network(ip("10.1.0.0")), -1) << "network holding a host";
    EXPECT_EQ(search_add_range(ip("9.0.0.0"), ip("10.0.0.3")), -1) << "overlapping the front";
    EXPECT_EQ(search_add_range(ip("9.0.0.0"), ip("10.0.0.0")), 0) << "just before";
    char buf[16];
    ASSERT_EQ(search_next_address(buf), 0);
    EXPECT_STREQ(buf, "9.0.0.0");
}

// search_take_back hands the last address out again, so the walk resumes at 10.0.0.2.
TEST_F(SearchList, TakeBack)
{
    ASSERT_EQ(search_add_range(ip("10.0.0.1"), ip("10.0.0.3")), 0);
    char buf[16];
    ASSERT_EQ(search_next_address(buf), 0);
    EXPECT_STREQ(buf, "10.0.0.1");
    ASSERT_EQ(search_next_address(buf), 0);
    EXPECT_STREQ(buf, "10.0.0.2");
    search_take_back();
    EXPECT_EQ(walk(), (std::vector<std::string>{"10.0.0.2", "10.0.0.3"}));
}

// An empty list returns -1 on the first call.
TEST_F(SearchList, EmptyList)
{
    char buf[16];
    EXPECT_EQ(search_next_address(buf), -1);
}

}  // namespace
