// The terminal capability table over small compiled terminal descriptions:
// which capability stands in for a missing one, where none may, and what
// the screen operations write on terminals that lack rev, bel, home, cub1,
// underline and blink.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "charui/screen.h"
#include "charui/terminal.h"
#include "charui/terminfo.h"
#include "runtime/display.h"

// The test's environment, handed to tic unchanged so it runs with the same variables as the tests.
extern char** environ;

namespace {

// Every capability of the table, each string naming its capability.
const char* const FULL_ENTRY =
    "cvfull|every capability,\n"
    "\tcols#80, lines#24,\n"
    "\tclear=<clear>, home=<home>, bel=<bel>, flash=<flash>, kbs=<kbs>, cub1=<cub1>,\n"
    "\trev=<rev>, bold=<bold>, smul=<smul>, rmul=<rmul>, blink=<blink>, sgr0=<sgr0>,\n"
    "\tdim=<dim>, cnorm=<cnorm>,\n";
// Without home, bel, cub1, rev, smul and blink; their stand-ins are there.
const char* const BARE_ENTRY =
    "cvbare|stand-ins only,\n"
    "\tcols#80, lines#24,\n"
    "\tclear=<clear>, flash=<flash>, kbs=<kbs>, bold=<bold>, rmul=<rmul>, sgr0=<sgr0>,\n";
// None of the table's capabilities.
const char* const NONE_ENTRY =
    "cvnone|no capability of the table,\n"
    "\tcols#80, lines#24,\n";
// Screens a column or a line too small for full-screen pages, and the
// smallest that is not.
const char* const SIZE_ENTRIES =
    "cvnarrow|79 columns,\n"
    "\tcols#79, lines#24,\n"
    "cvshort|22 lines,\n"
    "\tcols#80, lines#22,\n"
    "cvsmallest|80 by 23,\n"
    "\tcols#80, lines#23,\n";

// A terminfo directory with the three entries, compiled once by tic and
// removed when the tests end.
struct CompiledEntries {
    // top is the temporary directory that the destructor removes; directory stays empty unless tic
    // succeeded, which is how SetUp tells a failed compile.
    std::string top, directory;
    CompiledEntries()
    {
        // mkdtemp replaces the six X in place, so the pattern has to live in the string's own
        // writable buffer.
        top = "/tmp/charui-terminfoXXXXXX";
        if (mkdtemp(&top[0]) == nullptr) {
            // On failure there is nothing to remove and directory stays empty, so every test stops
            // in SetUp.
            top.clear();
            return;
        }
        std::string source = top + "/entries.src";
        // The temporary ofstream is closed at the end of this statement, so the source is complete
        // on disk before tic reads it.
        std::ofstream(source) << FULL_ENTRY << BARE_ENTRY << NONE_ENTRY << SIZE_ENTRIES;
        std::string output = top + "/db";
        const char* argv[] = {"tic", "-o", output.c_str(), source.c_str(), nullptr};
        pid_t pid;
        // Starts at -1 so that a spawn that fails leaves a nonzero status and no directory.
        int status = -1;
        if (posix_spawnp(&pid, "tic", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
            waitpid(pid, &status, 0);
        // A wait status of 0 means tic exited normally with code 0; any other exit or a signal
        // leaves directory empty.
        if (status == 0)
            directory = output;
    }
    ~CompiledEntries()
    {
        std::error_code ignored;
        // The error_code overload reports into ignored instead of throwing from a destructor.
        if (!top.empty())
            std::filesystem::remove_all(top, ignored);
    }
};

const std::string& terminfoDirectory()
{
    // Compiled on the first call and destroyed with the other statics at program exit, so tic runs
    // once for all the tests.
    static CompiledEntries entries;
    return entries.directory;
}

// Loads the entry named term from the test directory (nothing for null).
void loadTerminal(const char* term)
{
    // Every load starts from nothing loaded; a null term stops here and leaves it so, which the
    // null cases of StandIns rely on.
    unloadTerminalDescription();
    if (term == nullptr)
        return;
    // TERMINFO makes the lookup of TERM find the compiled test entries.
    setenv("TERMINFO", terminfoDirectory().c_str(), 1);
    setenv("TERM", term, 1);
    int columns, lines;
    // ASSERT in a void helper returns from loadTerminal only; the calling test goes on with the
    // failure recorded.
    ASSERT_TRUE(loadTerminalDescription(&columns, &lines)) << term;
    // Every entry loaded through here declares cols#80.
    EXPECT_EQ(columns, 80) << term;
}

std::string text(const char* value)
{
    // Gives null a readable word, so EXPECT_EQ compares text rather than pointers.
    return value ? value : "(none)";
}

// Runs the operation with standard output in a file, full screen, on term;
// gives what it wrote.
std::string written(const char* term, const std::function<void()>& operation)
{
    char path[] = "/tmp/charui-capsXXXXXX";
    // The file is unlinked at once: it has no name and goes away when its last descriptor closes.
    int file = mkstemp(path);
    EXPECT_GE(file, 0);
    unlink(path);
    // The operations run full screen; the earlier mode is put back once output is restored.
    int mode = GetDisplayMode();
    SetDisplayMode(DISPLAY_SCREEN);
    // Flushed before fd 1 moves, so output the test buffered earlier does not land in the file.
    std::fflush(stdout);
    int savedOut = dup(1);
    dup2(file, 1);
    unloadTerminalDescription();
    setVideoAttribute(VIDEO_PLAIN);  // nothing loaded: only the state
    loadTerminal(term);
    operation();
    // Flushed while fd 1 is still the file, so all the operation wrote is in it before the
    // descriptor is restored.
    std::fflush(stdout);
    unloadTerminalDescription();
    dup2(savedOut, 1);
    close(savedOut);
    SetDisplayMode(mode);
    std::string out;
    char buffer[4096];
    ssize_t n;
    // fd 1 was a duplicate of file and shared its offset, which now stands at the end; reading has
    // to start from the beginning.
    lseek(file, 0, SEEK_SET);
    while ((n = read(file, buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    close(file);
    return out;
}

class CapabilityTable : public ::testing::Test {
protected:
    // Without the compiled entries every test stops here instead of loading descriptions that are
    // not there.
    void SetUp() override { ASSERT_FALSE(terminfoDirectory().empty()) << "tic failed"; }
    // Leaves nothing loaded for the next test.
    void TearDown() override { unloadTerminalDescription(); }
};

TEST_F(CapabilityTable, StandIns)
{
    struct Case {
        const char* term;  // null: no description loaded
        Capability code;
        const char* want;  // with its stand-in
        const char* own;   // the terminal's own
    } cases[] = {
        {"cvfull", Capability::Home, "<home>", "<home>"},
        {"cvfull", Capability::Bell, "<bel>", "<bel>"},
        {"cvfull", Capability::CursorLeft, "<cub1>", "<cub1>"},
        {"cvfull", Capability::Reverse, "<rev>", "<rev>"},
        {"cvfull", Capability::NormalCursor, "<cnorm>", "<cnorm>"},
        {"cvbare", Capability::Home, "<clear>", nullptr},
        {"cvbare", Capability::Bell, "<flash>", nullptr},
        {"cvbare", Capability::CursorLeft, "<kbs>", nullptr},
        {"cvbare", Capability::Reverse, "<bold>", nullptr},
        {"cvbare", Capability::Underline, nullptr, nullptr},
        {"cvbare", Capability::Clear, "<clear>", "<clear>"},
        {"cvnone", Capability::Home, nullptr, nullptr},
        {"cvnone", Capability::Bell, nullptr, nullptr},
        {"cvnone", Capability::Reverse, nullptr, nullptr},
        {"cvfull", Capability::None, nullptr, nullptr},
        {nullptr, Capability::Clear, nullptr, nullptr},
        {nullptr, Capability::Home, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Each case loads its term afresh, so no capability carries over from the case before.
        loadTerminal(c.term);
        std::string name = std::string(c.term ? c.term : "nothing loaded") + " " +
                           std::to_string(int(c.code));
        EXPECT_EQ(text(terminalCapability(c.code)), text(c.want)) << name;
        EXPECT_EQ(text(ownCapability(c.code)), text(c.own)) << name;
    }
}

TEST_F(CapabilityTable, ScreenOutput)
{
    // What homeCursor writes when the terminal has neither home nor clear.
    const std::string dashes = "\n---------------------------\n\n";
    // Builds an operation that sets one attribute; written has reset the attribute to plain first,
    // so every such case changes from plain.
    auto video = [](int attribute) { return [attribute] { setVideoAttribute(attribute); }; };
    // Each change from plain first writes rmul and sgr0, then the asked forms; on cvbare,
    // underline and blink have no form and bold stands in for rev only once, whatever the mix.
    struct Case {
        const char* name;
        const char* term;
        std::function<void()> operation;
        std::string want;
    } cases[] = {
        {"home", "cvfull", homeCursor, "<home>"},
        {"home: clear stands in", "cvbare", homeCursor, "<clear>"},
        {"home: neither, the dashed text", "cvnone", homeCursor, dashes},
        {"beep", "cvfull", beep, "<bel>"},
        {"beep: flash stands in", "cvbare", beep, "<flash>"},
        {"beep: neither", "cvnone", beep, ""},
        {"dim", "cvfull", dimOn, "<dim>"},
        {"dim: none", "cvbare", dimOn, ""},
        {"normal cursor", "cvfull", showNormalCursor, "<cnorm>"},
        {"normal cursor: none", "cvbare", showNormalCursor, ""},
        {"clear the terminal", "cvfull", clearTerminal, "<clear>"},
        {"clear the terminal: none", "cvnone", clearTerminal, ""},
        {"bell", "cvfull", ringBell, "<bel>"},
        {"bell: no stand-in", "cvbare", ringBell, ""},
        {"standout", "cvfull", standoutOn, "<rev>"},
        {"standout: no stand-in", "cvbare", standoutOn, ""},
        {"erase", "cvfull", eraseLastCharacter, "<cub1> <cub1>"},
        {"erase: kbs stands in", "cvbare", eraseLastCharacter, "<kbs> <kbs>"},
        {"erase: neither", "cvnone", eraseLastCharacter, "\b \b"},
        {"underline and standout", "cvfull", video(VIDEO_UNDERLINE | VIDEO_STANDOUT),
         "<rmul><sgr0><smul><rev>"},
        {"blink", "cvfull", video(VIDEO_BLINK), "<rmul><sgr0><blink>"},
        {"no underline: standout, bold for rev", "cvbare", video(VIDEO_UNDERLINE),
         "<rmul><sgr0><bold>"},
        {"no blink, standout asked too: once", "cvbare", video(VIDEO_BLINK | VIDEO_STANDOUT),
         "<rmul><sgr0><bold>"},
        {"a light colour has no form", "cvfull", video(16), "<rmul><sgr0>"},
        {"plain again writes nothing", "cvfull", video(VIDEO_PLAIN), ""},
        {"nothing to write with", "cvnone", video(VIDEO_STANDOUT), ""},
    };
    // written resets the display mode and the attribute for each case, so the cases do not depend
    // on one another's order.
    for (const Case& c : cases)
        EXPECT_EQ(written(c.term, c.operation), c.want) << c.name;
}

// Full-screen pages need at least 80 columns and 23 lines; the size check
// says whether the last look found them.
TEST_F(CapabilityTable, SizeCheck)
{
    // result is what checkTerminal returns: 0 when the entry has at least 80 columns and 23 lines,
    // -1 when it is smaller or TERM names no entry.
    struct Case {
        const char* term;
        int result;
    } cases[] = {
        {"cvfull", 0}, {"cvnarrow", -1}, {"cvshort", -1}, {"cvsmallest", 0}, {"no-such-term", -1},
    };
    int mode = GetDisplayMode();
    // The expected results follow the entries' cols and lines, so LINES and COLUMNS are cleared to
    // keep the environment from adding sizes of its own.
    unsetenv("LINES");
    unsetenv("COLUMNS");
    setenv("TERMINFO", terminfoDirectory().c_str(), 1);
    for (const Case& c : cases) {
        setenv("TERM", c.term, 1);
        // Each case starts in line mode so that a switch to screen mode can come only from this
        // checkTerminal.
        SetDisplayMode(DISPLAY_LINE);
        // For cvsmallest, 80 by 23, the check passes; for cvshort, 80 by 22, or cvnarrow, 79 by
        // 24, it fails and the mode stays line.
        EXPECT_EQ(checkTerminal(), c.result) << c.term;
        EXPECT_EQ(screenSizeOk(), c.result == 0 ? 1 : 0) << c.term;
        EXPECT_EQ(GetDisplayMode(), c.result == 0 ? DISPLAY_SCREEN : DISPLAY_LINE) << c.term;
        // Unloaded so the next case is looked up from its own TERM.
        unloadTerminalDescription();
    }
    SetDisplayMode(mode);
}

}  // namespace
