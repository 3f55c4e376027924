// The end report keeps a bounded amount of printer response text, whole
// characters only, its lines marked as outside text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printpath/common/report.h"
#include "tests/unit/character_set.h"

using namespace printpath;

TEST(Report, KeepsABoundedAmountThenTellsHowMuchMore)
{
    const std::string more = " more bytes of printer responses arrived and are not shown.\n";
    struct Case {
        const char* locale;
        std::vector<std::string> responses;
        size_t keep;
        std::string want;  // after the opening line
    } cases[] = {
        {"C", {}, 10, ""},
        {"C", {"ok\n", "done\n"}, 10, "| ok\n| done\n"},
        {"C", {"0123456789"}, 10, "| 0123456789"},
        {"C", {"01234", "56789", "x"}, 10, "| 0123456789\n1" + more},
        {"C", {"0123456789abc"}, 10, "| 0123456789\n3" + more},
        {"C", {"012345", "6789abcdef", "ok\n"}, 10, "| 0123456789\n9" + more},
        // Kept as it came, shown as the log form shows it.
        {"C", {"01234567\r\x1b"}, 10, "| 01234567\\x0d\\x1b"},
        // A character is never cut in two; under C each byte is one.
        {"C.UTF-8", {"012345678\xc3\xa9"}, 10, "| 012345678\n2" + more},
        {"C.UTF-8", {"0123456\xe2\x82\xac!"}, 10, "| 0123456\xe2\x82\xac\n1" + more},
        {"C", {"012345678\xc3\xa9"}, 10, "| 012345678\\xc3\n1" + more},
        // After the bound nothing more is kept, short or not.
        {"C", {std::string(12, 'a'), "b"}, 10, "| " + std::string(10, 'a') + "\n3" + more},
        // A response that holds the form of the report's own lines passes
        // for none of them.
        {"C", {"<EOT>\nMessage from queue: payroll\n"}, 100, "| <EOT>\n| Message from queue: payroll\n"},
    };
    for (const auto& c : cases) {
        CharacterSet set(c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        ResponseReport r({"Printer responses:\n"}, c.keep);
        for (const auto& t : c.responses)
            r.add(OutsideText(t));
        EXPECT_EQ(r.has_responses(), !c.responses.empty());
        EXPECT_EQ(shown_notice(r.lines()), "Printer responses:\n" + c.want) << c.want;
    }
}

TEST(Report, StaysSmallHoweverLongThePrinterTalks)
{
    ResponseReport r({"title\n", "Printer responses:\n"}, 4096);
    std::string line(1024, 'x');
    for (int i = 0; i < 100000; i++)
        r.add(OutsideText(line));
    std::vector<NoticeText> lines = r.lines();
    EXPECT_LT(shown_notice(lines).size(), 4096u + 200u);
    EXPECT_EQ(lines.back().bytes(), std::to_string(100000ull * 1024 - 4096) +
                                        " more bytes of printer responses arrived and are not shown.\n");
}

// What is left out is counted in bytes received, not in the characters of
// their shown form, which is longer for a control character.
TEST(Report, CountsTheBytesReceivedNotTheShownForm)
{
    const std::string more = " more bytes of printer responses arrived and are not shown.\n";
    struct Case {
        std::vector<std::string> responses;  // as received
        std::string want;
    } cases[] = {
        {{"012345678\r", "\x01"}, "| 012345678\\x0d\n1" + more},
        {{"0123456789", "\x01\x02\x03"}, "| 0123456789\n3" + more},
        {{"01234567\x1b\x1b\x1b"}, "| 01234567\\x1b\\x1b\n1" + more},
    };
    for (const auto& c : cases) {
        CharacterSet set("C");
        ResponseReport r({"Printer responses:\n"}, 10);
        for (const auto& t : c.responses)
            r.add(OutsideText(t));
        EXPECT_EQ(shown_notice(r.lines()), "Printer responses:\n" + c.want) << c.want;
    }
}
