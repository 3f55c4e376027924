// netpty's accounting record read back by its layout (accounting.h): no
// job name or user moves a field, and every name comes back as it was typed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "printpath/netpty/accounting.h"
#include "runtime/visible.h"
#include "tests/unit/character_set.h"
#include "tests/unit/record_values.h"

using namespace printpath;

namespace {

struct AccountingRecord {
    std::string job;   // as it came
    std::string user;  // as it came
    long long bytes = 0;
    std::string start;
};

// A field's bytes as they came: "\\" a backslash, "\xNN" the byte; false
// for any other backslash.
bool unquote(const std::string& field, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            *out += field[i];
        } else if (i + 1 < field.size() && field[i + 1] == '\\') {
            *out += '\\';
            i += 1;
        } else if (i + 3 < field.size() && field[i + 1] == 'x' && HexDigitValue(field[i + 2]) >= 0 &&
                   HexDigitValue(field[i + 3]) >= 0) {
            *out += char(HexDigitValue(field[i + 2]) * 16 + HexDigitValue(field[i + 3]));
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// A record's line (with its line end) read back; false when the line is
// no record.
bool read_accounting_line(const std::string& line, AccountingRecord* record)
{
    std::string text = line.substr(0, line.find('\n'));
    size_t user = text.find(':');
    size_t bytes = user == std::string::npos ? user : text.find(':', user + 1);
    size_t start = bytes == std::string::npos ? bytes : text.find(':', bytes + 1);
    if (start == std::string::npos || start == bytes + 1)
        return false;
    std::string count = text.substr(bytes + 1, start - bytes - 1);
    char* end = nullptr;
    errno = 0;
    long long n = std::strtoll(count.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || count[0] < '0' || count[0] > '9')
        return false;
    record->bytes = n;
    record->start = text.substr(start + 1);
    return unquote(text.substr(0, user), &record->job) &&
           unquote(text.substr(user + 1, bytes - user - 1), &record->user);
}

}  // namespace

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

// Every value of the shared list, as a job name and as a user, in every
// locale: a plain reader that takes the line byte by byte finds the fields
// where they are and reads the values back (a letter whose second byte is
// "\" is no escape to it either).
TEST(Accounting, SharedValuesReadBackInEveryLocale)
{
    const std::string start = "Thu Dec 17 03:47:40 2026";
    for (const char* locale : record_values::locales()) {
        ASSERT_NE(locale, nullptr);
        CharacterSet set(locale);
        ASSERT_TRUE(set.ok()) << locale;
        for (const std::string& value : record_values::values()) {
            std::string line =
                accounting_line(OutsideText(value), OutsideText("u" + value), 7, start);
            SCOPED_TRACE(std::string(locale) + ": " + line);
            ASSERT_EQ(line.find('\n'), line.size() - 1);
            AccountingRecord r;
            ASSERT_TRUE(read_accounting_line(line, &r));
            EXPECT_EQ(r.job, value);
            EXPECT_EQ(r.user, "u" + value);
            EXPECT_EQ(r.bytes, 7);
            EXPECT_EQ(r.start, start);
        }
    }
}
