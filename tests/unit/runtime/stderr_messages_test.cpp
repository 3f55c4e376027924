// Messages written to standard error in command mode: the text as it is,
// its own line ends and tabs kept, and control characters that came in
// with outside texts (server replies, printer names) made visible.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "model/nodes.h"
#include "program/display/display_layer.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/program_mode.h"
#include "tests/unit/character_set.h"
#include "tests/unit/latin1_locale.h"

namespace {

std::string written(const char* text, int kind = MESSAGE_ERROR)
{
    NodePtr* node = create_message_node("T", kind, text, nullptr);
    testing::internal::CaptureStderr();
    ShowNodeOnStderr(node);
    std::string out = testing::internal::GetCapturedStderr();
    free_node_ptr(node, 0);
    return out;
}

TEST(StderrMessages, OutsideControlCharactersMadeVisible)
{
    struct Case {
        const char* name;
        const char* locale;
        const char* text;
        const char* out;
    } cases[] = {
        {"plain", "C", "ERROR(5): refused\n", "ERROR(5): refused\n"},
        {"line ends and tabs kept", "C", "a\n\tb\n", "a\n\tb\n"},
        {"escape sequence", "C", "ERROR(5): \x1b[2J\x1b]0;x\x07gone\n",
         "ERROR(5): \\x1b[2J\\x1b]0;x\\x07gone\n"},
        {"carriage return", "C", "host\rfake\n", "host\\x0dfake\n"},
        {"C1 control", "C.UTF-8", "a\xc2\x9b" "31mb\n", "a" "\\xc2\\x9b" "31mb\n"},
        {"UTF-8 kept under UTF-8", "C.UTF-8", "caf\xc3\xa9\n", "caf\xc3\xa9\n"},
        {"UTF-8 shown under an 8-bit locale", "C", "caf\xc3\xa9\n", "caf\\xc3\\xa9\n"},
        {"Latin-1 kept under Latin-1", "de_DE.ISO-8859-1", "caf\xe9\n", "caf\xe9\n"},
    };
    ASSERT_NE(Latin1Locale::name(), nullptr);
    for (const Case& c : cases) {
        CharacterSet set(c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        EXPECT_EQ(written(c.text), c.out) << c.name;
    }
}

TEST(StderrMessages, QuestionsWriteNothing)
{
    EXPECT_EQ(written("Remove queue: q1?\n", MESSAGE_QUESTION), "");
    EXPECT_EQ(written("Restart?\n", MESSAGE_CONFIRM), "");
    EXPECT_EQ(written("Connected.\n", MESSAGE_INFO), "Connected.\n");
}

// The catalog's warning comes before the server host is decided. A command
// that connects to the server starts without a stop for it (the English
// texts are used), and it takes no place of the connection messages; any
// other command stops after it, as after its first message.
TEST(StderrMessages, CatalogWarningAndTheStartUpPause)
{
    struct {
        int mode;
        int pause, counted;
    } cases[] = {{MODE_CORVANE, 0, 0}, {MODE_LSVNTPRT, 0, 0}, {MODE_VNTPRT, 1, 0}};
    const char* warning = "WARNING: Cannot open message catalog:\n\t/x\n";
    // Each case in a fresh process: the pause and the count of the
    // messages before are the process's own.
    std::string style = ::testing::FLAGS_gtest_death_test_style;
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (auto& c : cases)
        EXPECT_EXIT(
            {
                SetProgramModeForTest(c.mode);
                ShowNodeOnStderr(
                    create_message_node(NLS_CATALOG_WARNING_TAG, MESSAGE_INFO, warning, nullptr));
                std::_Exit(StartupPauseRequested() * 10 + StderrMessageCount());
            },
            ::testing::ExitedWithCode(c.pause * 10 + c.counted), "Cannot open message catalog")
            << c.mode;
    ::testing::FLAGS_gtest_death_test_style = style;
}

}  // namespace
