// The fields of the printer records (lsvntprt -L) read back through a host
// specification as the values written, in every locale of the shared list:
// cut only between whole characters, never split by a separator or a line
// end, the same for a plain reader that takes the field byte by byte; a
// masked community reads as none, an empty one as empty.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "runtime/options.h"
#include "runtime/outside_text.h"
#include "runtime/visible.h"
#include "tests/unit/character_set.h"
#include "tests/unit/record_values.h"

namespace {

// The front of text of at most room bytes that ends between two characters,
// as the C library's multibyte functions see them (a byte of no character
// counts as one).
std::string wholeFront(const std::string& text, size_t room)
{
    size_t end = 0;
    std::mbstate_t state{};
    while (end < text.size()) {
        size_t n = std::mbrlen(text.data() + end, text.size() - end, &state);
        if (n == 0 || n == size_t(-1) || n == size_t(-2)) {
            state = std::mbstate_t{};
            n = 1;
        }
        if (end + n > room)
            break;
        end += n;
    }
    return text.substr(0, end);
}

struct Parsed {
    std::string host;
    char* read = nullptr;
    char* write = nullptr;
    char* name = nullptr;
    explicit Parsed(std::string spec)
    {
        ParseHostSpec(&spec[0], &read, &write, &name);
        host = spec.c_str();
    }
    ~Parsed()
    {
        std::free(read);
        std::free(write);
        std::free(name);
    }
};

std::string text(const char* p) { return p ? p : "(none)"; }

}  // namespace

TEST(RecordFields, EveryValueReadsBackInEveryLocale)
{
    for (const char* locale : record_values::locales()) {
        ASSERT_NE(locale, nullptr);
        CharacterSet set(locale);
        ASSERT_TRUE(set.ok()) << locale;
        for (const std::string& value : record_values::values()) {
            std::string field = HostSpecField(OutsideText(value));
            SCOPED_TRACE(std::string(locale) + ": " + field);
            EXPECT_EQ(field.find_first_of(":\n"), std::string::npos);
            EXPECT_FALSE(field.empty());
            EXPECT_NE(field, "********");
            std::string plain;
            ASSERT_TRUE(record_values::plain_read(field, &plain));
            EXPECT_EQ(plain, value);
            Parsed p("10.2.0.9:1:" + field + ":" + field + ":" + field);
            std::string kept = wholeFront(value, 80);
            EXPECT_EQ(p.host, "10.2.0.9:1");
            EXPECT_EQ(text(p.read), kept);
            EXPECT_EQ(text(p.write), kept);
            EXPECT_EQ(text(p.name), kept);
        }
    }
}

TEST(RecordFields, BoundsNeverSplitALetter)
{
    for (const char* locale : record_values::locales()) {
        ASSERT_NE(locale, nullptr);
        CharacterSet set(locale);
        ASSERT_TRUE(set.ok()) << locale;
        for (const std::string& value : record_values::values())
            for (size_t room : {0u, 1u, 79u, 80u, 99u, 254u}) {
                std::string cut = CutToCharacters(value, room);
                EXPECT_EQ(cut, wholeFront(value, room)) << locale << " " << room;
            }
    }
}

// What a record's reader makes of fields written by hand or by the masked
// list: the mask is no community; the other forms read as written.
TEST(RecordFields, MaskedAndTypedFields)
{
    struct Case {
        const char* spec;
        const char* read;
        const char* write;
        const char* name;
    } cases[] = {
        // An ordinary user's record: both communities masked.
        {"10.2.0.9:1:********:********:lp", "(none)", "(none)", "lp"},
        {"10.2.0.9:1:pub:********:lp", "pub", "(none)", "lp"},
        // A name of eight stars is a name; a community written otherwise
        // is the stars.
        {"10.2.0.9:1:\\x2a*******:w:********", "********", "w", "********"},
        // Empty and missing communities: empty, and the default.
        {"10.2.0.9:1:\\x00:\\x00:\\x00", "", "", ""},
        {"10.2.0.9:1::", "vamble", "vamble", "(none)"},
        // Typed escapes: a backslash before anything else stands.
        {"10.2.0.9:1:a\\qb:\\x4:\\", "a\\qb", "\\x4", "\\"},
    };
    for (const Case& c : cases) {
        Parsed p(c.spec);
        EXPECT_EQ(p.host, "10.2.0.9:1") << c.spec;
        EXPECT_EQ(text(p.read), c.read) << c.spec;
        EXPECT_EQ(text(p.write), c.write) << c.spec;
        EXPECT_EQ(text(p.name), c.name) << c.spec;
    }
    EXPECT_EQ(HostSpecMask(), "********");
    EXPECT_TRUE(HostSpecMasked("********"));
    EXPECT_FALSE(HostSpecMasked("\\x2a*******"));
}

// Typed in a multibyte locale, a letter whose second byte is "\" is read as
// the letter: "表x1b" is no escape.
TEST(RecordFields, TypedLettersAreNoEscapes)
{
    const char* sjis = CompiledLocales::make("ja_JP.SHIFT_JIS", "ja_JP", "SHIFT_JIS");
    const char* big5 = CompiledLocales::make("zh_TW.BIG5", "zh_TW", "BIG5");
    ASSERT_NE(sjis, nullptr);
    ASSERT_NE(big5, nullptr);
    struct Case {
        const char* locale;
        std::string typed, read;
    } cases[] = {
        {sjis, record_values::kSjisLetter + "x1b", record_values::kSjisLetter + "x1b"},
        {big5, record_values::kBig5Letter + "\\x3a", record_values::kBig5Letter + ":"},
        {big5, record_values::kBig5Letter + "\\\\", record_values::kBig5Letter + "\\"},
        // Under C the same bytes are no letter: the "\" begins an escape.
        {"C", record_values::kSjisLetter + "x1b", "\x95\x1b"},
    };
    for (const Case& c : cases) {
        CharacterSet set(c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        Parsed p("10.2.0.9:1:" + c.typed);
        EXPECT_EQ(text(p.read), c.read) << c.locale;
    }
}
