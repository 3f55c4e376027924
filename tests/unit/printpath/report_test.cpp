// The end report keeps a bounded amount of printer response text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printpath/common/report.h"

using namespace printpath;

namespace {

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l;
    return s;
}

}  // namespace

TEST(Report, KeepsABoundedAmountThenTellsHowMuchMore)
{
    const std::string more = " more bytes of printer responses arrived and are not shown.\n";
    struct Case {
        std::vector<std::string> responses;
        size_t keep;
        std::string want;  // after the opening line
    } cases[] = {
        {{}, 10, ""},
        {{"ok\n", "done\n"}, 10, "ok\ndone\n"},
        {{"0123456789"}, 10, "0123456789"},
        {{"01234", "56789", "x"}, 10, "0123456789\n1" + more},
        {{"0123456789abc"}, 10, "0123456789\n3" + more},
        {{"012345", "6789abcdef", "ok\n"}, 10, "0123456789\n9" + more},
        // A control character's visible form is never cut in two.
        {{"012345678^M"}, 10, "012345678\n2" + more},
        {{"0123456M-^[x"}, 10, "0123456\n5" + more},
        {{"01234567M-i"}, 10, "01234567\n3" + more},
        // After the bound nothing more is kept, short or not.
        {{std::string(12, 'a'), "b"}, 10, std::string(10, 'a') + "\n3" + more},
    };
    for (const auto& c : cases) {
        ResponseReport r({"Printer responses:\n"}, c.keep);
        for (const auto& t : c.responses)
            r.add(t);
        EXPECT_EQ(r.has_responses(), !c.responses.empty());
        EXPECT_EQ(joined(r.lines()), "Printer responses:\n" + c.want) << c.want;
    }
}

TEST(Report, StaysSmallHoweverLongThePrinterTalks)
{
    ResponseReport r({"title\n", "Printer responses:\n"}, 4096);
    std::string line(1024, 'x');
    for (int i = 0; i < 100000; i++)
        r.add(line);
    std::vector<std::string> lines = r.lines();
    size_t size = joined(lines).size();
    EXPECT_LT(size, 4096u + 200u);
    EXPECT_EQ(lines.back(), std::to_string(100000ull * 1024 - 4096) +
                                " more bytes of printer responses arrived and are not shown.\n");
}

// What is left out is counted in bytes received, not in the characters of
// their shown form.
TEST(Report, CountsTheBytesReceivedNotTheShownForm)
{
    const std::string more = " more bytes of printer responses arrived and are not shown.\n";
    struct Case {
        std::vector<std::pair<std::string, size_t>> responses;  // shown form, bytes received
        std::string want;
    } cases[] = {
        {{{"012345678^M", 10}}, "012345678\n1" + more},
        {{{"0123456789", 10}, {"^A^B^C", 3}}, "0123456789\n3" + more},
        {{{"01234567M-^[", 9}}, "01234567\n1" + more},
    };
    for (const auto& c : cases) {
        ResponseReport r({"Printer responses:\n"}, 10);
        for (const auto& t : c.responses)
            r.add(t.first, t.second);
        EXPECT_EQ(joined(r.lines()), "Printer responses:\n" + c.want) << c.want;
    }
}
