// netpty's accounting record read back by the rule that reads it: no job
// name or user moves a field, and every name comes back as it was typed.
#include <gtest/gtest.h>

#include <string>

#include "printpath/netpty/accounting.h"
#include "tests/unit/character_set.h"

using namespace printpath;

TEST(Accounting, RecordsReadBackAsWritten)
{
    const std::string start = "Thu Dec 17 03:47:40 2026";
    struct Case {
        const char* locale;
        std::string job, user;
        std::string line;  // as written, without the start
    } cases[] = {
        {"C", "rep", "ann", "rep:ann:3:"},
        // A job name that would bill another user, and an ordinary title.
        {"C", "memo:root:999999", "ann", "memo\\x3aroot\\x3a999999:ann:3:"},
        {"C", "Q3 results: final", "ann", "Q3 results\\x3a final:ann:3:"},
        // A backslash, and the text that would pass for a written-out ":".
        {"C", "a\\b", "ann", "a\\\\b:ann:3:"},
        {"C", "x\\x3ay", "ann", "x\\\\x3ay:ann:3:"},
        {"C", "rep\nroot:x:9:Mon", "ann", "rep\\x0aroot\\x3ax\\x3a9\\x3aMon:ann:3:"},
        {"C", "", "ann:root", ":ann\\x3aroot:3:"},
        {"C", "B\xc3\xbcro", "ann", "B\\xc3\\xbcro:ann:3:"},
        {"C.UTF-8", "B\xc3\xbcro: \xe2\x80\xae" "1", "ann", "B\xc3\xbcro\\x3a \\xe2\\x80\\xae" "1:ann:3:"},
    };
    for (const Case& c : cases) {
        CharacterSet set(c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        std::string line = accounting_line(OutsideText(c.job), OutsideText(c.user), 3, start);
        EXPECT_EQ(line, c.line + start + "\n") << c.job;
        AccountingRecord r;
        ASSERT_TRUE(read_accounting_line(line, &r)) << line;
        EXPECT_EQ(r.job, c.job) << line;
        EXPECT_EQ(r.user, c.user) << line;
        EXPECT_EQ(r.bytes, 3) << line;
        EXPECT_EQ(r.start, start) << line;
    }
}

TEST(Accounting, WhatIsNoRecord)
{
    AccountingRecord r;
    for (const char* line : {"--- Thu Dec 17 03:47:40 2026 ---", "rep:ann", "rep:ann:x3:Thu",
                             "rep:ann::Thu", "rep:ann:-3:Thu", "a\\q:ann:3:Thu", "a\\x4:ann:3:Thu"})
        EXPECT_FALSE(read_accounting_line(line, &r)) << line;
}
