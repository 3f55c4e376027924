// The message source: modules in fill order with their counts and number
// ranges, unique names and numbers, a text for every message, and the table
// built from it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "runtime/nls.h"

namespace {

// A module with no messages is written with count 0 and range 0 to 0, and its range is never
// compared.
struct ModuleInfo {
    std::string name;
    int count, lowest, highest;
};

// The modules of the message table in fill order: how many messages each
// stores and its lowest and highest number.
const std::vector<ModuleInfo> expectedModules = {
    {"BANmsg", 0, 0, 0},       {"CATNmsg", 0, 0, 0},        {"CATPmsg", 0, 0, 0},
    {"CATSmsg", 83, 4, 2951},  {"CATWmsg", 0, 0, 0},        {"DDDmsg", 118, 75, 2870},
    {"DIGmsg", 22, 136, 157},  {"DSPmsg", 19, 158, 2560},   {"FORmsg", 25, 174, 198},
    {"GENmsg", 294, 199, 2972}, {"HLPmsg", 5, 2457, 2461},  {"LDDmsg", 44, 441, 2372},
    {"VNTmsg", 110, 484, 2963}, {"MUPDLmsg", 13, 570, 2865}, {"QVmsg", 293, 582, 2857},
    {"QVDmsg", 51, 602, 2973},  {"QVWEBmsg", 9, 759, 767},   {"NPSmsg", 78, 782, 2772},
    {"OPmsg", 0, 0, 0},        {"PADMmsg", 0, 0, 0},        {"PDDmsg", 602, 805, 2900},
    {"QSmsg", 62, 1302, 2370}, {"RESmsg", 149, 1363, 2456}, {"SCRmsg", 41, 1507, 1547},
    {"KARMmsg", 133, 1548, 2441}, {"STAmsg", 589, 1676, 2856}, {"TDDmsg", 185, 781, 2680},
    {"TJSmsg", 0, 0, 0},       {"TRANmsg", 9, 2345, 2353},  {"UPDLmsg", 15, 2354, 2436},
};

// One message line of the source: its number, its symbolic name and the text between the quotes.
struct Row {
    int number;
    std::string name, text;
};

// Reads MESSAGES_SOURCE into modules in file order: blank and "#" lines are skipped, a "[name]"
// line starts a module named by what lies between the brackets, and each row line is added to the
// latest module; any other line fails the test, and a file that cannot be opened yields no
// modules.
std::vector<std::pair<std::string, std::vector<Row>>> read_source()
{
    std::ifstream in(MESSAGES_SOURCE);
    std::vector<std::pair<std::string, std::vector<Row>>> mods;
    // The text group is greedy and the line must end in a quote, so quotes inside a text stay part
    // of it.
    std::regex row(R"re(^(\d+) (\w+) "(.*)"$)re");
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[')
            mods.push_back({line.substr(1, line.size() - 2), {}});
        else if (std::regex_match(line, m, row))
            mods.back().second.push_back({std::stoi(m[1]), m[2], m[3]});
        else
            ADD_FAILURE() << "unreadable line: " << line;
    }
    return mods;
}

TEST(MessageSource, ModulesCountsAndRanges)
{
    auto mods = read_source();
    // Asserted so that the index into expectedModules below stays in range.
    ASSERT_EQ(mods.size(), expectedModules.size());
    size_t total = 0;
    for (size_t i = 0; i < mods.size(); i++) {
        const auto& [name, rows] = mods[i];
        const auto& want = expectedModules[i];
        EXPECT_EQ(name, want.name);
        EXPECT_EQ(int(rows.size()), want.count) << name;
        total += rows.size();
        if (rows.empty())
            continue;
        // The range is taken over all rows rather than from the first and last, so rows need not
        // be in number order.
        int lo = rows[0].number, hi = rows[0].number;
        for (auto& r : rows) {
            lo = std::min(lo, r.number);
            hi = std::max(hi, r.number);
        }
        EXPECT_EQ(lo, want.lowest) << name;
        EXPECT_EQ(hi, want.highest) << name;
    }
    EXPECT_EQ(total, 2949u);
}

// Uniqueness is checked across all modules, not only within one.
TEST(MessageSource, NamesAndNumbersUniqueAndTextsPresent)
{
    std::set<int> numbers;
    std::set<std::string> names;
    for (auto& [mod, rows] : read_source())
        for (auto& r : rows) {
            EXPECT_TRUE(numbers.insert(r.number).second) << r.number;
            EXPECT_TRUE(names.insert(r.name).second) << r.name;
            EXPECT_FALSE(r.text.empty()) << r.number << " " << r.name << " has no text";
        }
}

// After the table is filled, each number in the source maps to its name, and every other number
// from 4, the lowest any module lists, up to NLS_HIGHEST has neither name nor fallback text;
// NLS_LAST alone is left out of that check.
TEST(MessageSource, TableMatchesSource)
{
    NLSFillTable();
    std::set<int> listed;
    for (auto& [mod, rows] : read_source())
        for (auto& r : rows) {
            listed.insert(r.number);
            EXPECT_STREQ(NLSSymbolicName(r.number), r.name.c_str());
        }
    for (int n = 4; n <= NLS_HIGHEST; n++)
        if (n != NLS_LAST && !listed.count(n)) {
            EXPECT_EQ(NLSSymbolicName(n), nullptr) << n;
            EXPECT_EQ(NLSFallbackText(n), nullptr) << n;
        }
}

}  // namespace
