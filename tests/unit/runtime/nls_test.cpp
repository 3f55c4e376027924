// Message catalog: table lookups, formatting, references and string helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/nls.h"

void test_show_message(const char* text, int kind, const char* tag, const char* extra) {}
// Registered as the program's ShowMessage before any test runs.
const bool testMessageSinkSet = (SetMessageSink(test_show_message), true);

namespace {

struct NlsTest : ::testing::Test {
    void SetUp() override { NLSFillTable(); }
};

std::string take(char* s)
{
    std::string r = s ? s : "(null)";
    NLSFree(s);
    return r;
}

TEST_F(NlsTest, ReferenceNumbers)
{
    struct {
        const char* text;
        int number;
    } cases[] = {
        {"MSG#12", 12},   {"MSG#0042", 42}, {"MSG#2901", 2901}, {"MSG#1", 0},
        {"MSG#12345", 0}, {"MSG#1a2", 0},   {"MSG#00", 0},      {"msg#12", 0},
        {"", 0},          {nullptr, 0},     {"XMSG#12", 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(NLSReferenceNumber(c.text), c.number) << (c.text ? c.text : "null");
    EXPECT_STREQ(NLSReferencePrefix(), "MSG#");
}

TEST_F(NlsTest, ResolveReplacesReferencesOnly)
{
    char plain[] = "Plain text";
    EXPECT_EQ(NLSResolve(plain, 1), plain);  // not a reference: same text, never freed
    EXPECT_EQ(take(NLSResolve(strdup("MSG#238"), 1)), "Connected.\n");
    // A text with conversions is never formatted without its arguments.
    EXPECT_EQ(take(NLSResolve(strdup("MSG#384"), 1)), "Unknown program: %s\n");
    // Without conversions it is formatted: "%%" is a per cent sign.
    EXPECT_EQ(take(NLSResolve(strdup("MSG#1736"), 1)), "Feeder 1 paper level 100%");
    // A number no message has resolves to an empty text.
    EXPECT_EQ(take(NLSResolve(strdup("MSG#9999"), 1)), "");
}

TEST_F(NlsTest, LookupsByNameAndText)
{
    EXPECT_EQ(NLSNumberOfName("NLSFirstValue"), 1);
    EXPECT_EQ(NLSNumberOfName("GENProgUnknown"), 384);
    EXPECT_EQ(NLSNumberOfName("TDDFaxScaling"), 2423);
    EXPECT_EQ(NLSNumberOfName("NPAINITQueSetting"), 781);
    EXPECT_EQ(NLSNumberOfName("NoSuchMessage"), 0);
    EXPECT_EQ(NLSNumberOfName(nullptr), 0);
    EXPECT_EQ(NLSNumberOfText(""), 1);
    EXPECT_EQ(NLSNumberOfText("Unknown program: %s\n"), 384);
    EXPECT_EQ(NLSNumberOfText("no such text anywhere"), 0);
}

TEST_F(NlsTest, SlotsOutsideTheTableHoldNothing)
{
    for (int n : {-1, 0, NLS_HIGHEST + 1, 100000}) {
        EXPECT_EQ(NLSFallbackText(n), nullptr) << n;
        EXPECT_EQ(NLSSymbolicName(n), nullptr) << n;
        EXPECT_EQ(take(NLSFormat(n)), "") << n;
    }
    EXPECT_STREQ(NLSSymbolicName(2902), "NLSLastValue");
    EXPECT_STREQ(NLSFallbackText(2902), "");
    // The suite's own additions follow the catalog's last value.
    EXPECT_STREQ(NLSSymbolicName(2903), "VNTPrintcapDosLines");
    // A slot of the additions that no message has.
    EXPECT_EQ(NLSSymbolicName(2913), nullptr);
}

TEST_F(NlsTest, ClearTableEmptiesEverySlot)
{
    NLSClearTable();
    EXPECT_EQ(NLSFallbackText(384), nullptr);
    EXPECT_EQ(NLSNumberOfName("GENProgUnknown"), 0);
    NLSFillTable();
    EXPECT_STREQ(NLSSymbolicName(384), "GENProgUnknown");
}

TEST_F(NlsTest, FormatWithArguments)
{
    EXPECT_EQ(take(NLSFormat(384, "lsfoo")), "Unknown program: lsfoo\n");
    EXPECT_EQ(take(NLSFormat(216, ShownChar('x'), "abc", "tag")),
              "The character x in the string abc is not valid for the tag tag.\n");
    EXPECT_EQ(take(NLSFormat(633, 8192)), "Corvane packet size must be >= 64 and <= 8192\n");
}

// In command mode messages go to standard error as they are: the errors
// of the device and queue commands end their own line, so the next message
// starts on a line of its own.
TEST_F(NlsTest, CommandModeErrorsEndTheirLine)
{
    const int errors[] = {msg::VNTBadPointer,  msg::VNTCommandFailed, msg::VNTLpcFailed,
                          msg::VNTModifyError, msg::VNTOwnership,     msg::VNTPasswdError,
                          msg::VNTPathError,   msg::VNTPathExists,    msg::VNTQueueNotEmpty,
                          msg::VNT_tag_value_error};
    for (int n : errors) {
        std::string text = NLSFallbackText(n);
        EXPECT_EQ(text.back(), '\n') << n << " " << NLSSymbolicName(n);
    }
}

TEST_F(NlsTest, PrintWritesFormattedTextLiterally)
{
    char buffer[NLS_SPRINT_BUFFER];
    NLSSPrint(buffer, 372, "100% sure %d");
    EXPECT_STREQ(buffer, "100% sure %d");
    std::string longArg(5000, 'a');
    NLSSPrint(buffer, 372, longArg.c_str());
    EXPECT_EQ(std::strlen(buffer), size_t(NLS_SPRINT_BUFFER - 1));

    char* mem = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&mem, &size);
    NLSFPrint(f, 372, "50% off %s");
    std::fclose(f);
    EXPECT_STREQ(mem, "50% off %s");
    std::free(mem);
}

TEST_F(NlsTest, OverlongResultIsCut)
{
    std::string huge(20000, 'z');
    EXPECT_EQ(take(NLSFormat(372, huge.c_str())).size(), size_t(NLS_FORMAT_BUFFER - 1));
}

// A catalog that failed to open is not tried again (nor warned about) until
// it is closed. The language names no catalog on any host.
TEST(Catalog, ClosedCatalogIsOpenedAgain)
{
    static int warnings = 0;
    MessageSink count = [](const char*, int, const char* tag, const char*) {
        if (std::strcmp(tag, NLS_CATALOG_WARNING_TAG) == 0)
            ++warnings;
    };
    setenv("LANG", "qq_NOWHERE", 1);
    ASSERT_STREQ(NLSLanguage(), "qq_NOWHERE");
    SetMessageSink(count);
    NLSCloseCatalog();
    EXPECT_EQ(NLSOpenCatalog(1), nullptr);
    EXPECT_EQ(NLSOpenCatalog(1), nullptr);
    EXPECT_EQ(warnings, 1);
    NLSCloseCatalog();
    EXPECT_EQ(NLSOpenCatalog(0), nullptr);
    EXPECT_EQ(warnings, 1);
    NLSCloseCatalog();
    EXPECT_EQ(NLSOpenCatalog(1), nullptr);
    EXPECT_EQ(warnings, 2);
    NLSCloseCatalog();
    SetMessageSink(test_show_message);
}

TEST(SafeStrings, NullSortsLast)
{
    EXPECT_EQ(SafeStrcmp(nullptr, "a"), 1);
    EXPECT_EQ(SafeStrcmp("a", nullptr), -1);
    EXPECT_EQ(SafeStrcmp(nullptr, nullptr), 0);
    EXPECT_LT(SafeStrcmp("a", "b"), 0);
    EXPECT_EQ(SafeStrlen(nullptr), 0u);
    EXPECT_EQ(SafeStrlen("abc"), 3u);
    EXPECT_EQ(SafeStrdup(nullptr), nullptr);
}

TEST(Conversions, SameArgumentsOnly)
{
    struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Programme inconnu: %s\n", "Unknown program: %s\n", true},
        {"%s %d", "%s %i", true},
        {"%d %s", "%s %d", false},
        {"%s", "%s %s", false},
        {"100%% %s", "%s", true},
        {"%ld", "%d", false},
        {"%-10s|%5.2f", "%s %f", true},
        {"no conversion", "", true},
    };
    for (auto& c : cases)
        EXPECT_EQ(NLSSameConversions(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

}  // namespace
