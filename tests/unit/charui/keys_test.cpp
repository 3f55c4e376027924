// The action mask, the matching of typed letters and the legend.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "charui/charui.h"
#include "charui/keys.h"
#include "runtime/nls.h"

// Takes every message given to it and drops it.
void test_show_message(const char*, int, const char*, const char*) {}
// Registered as the program's ShowMessage before any test runs.
const bool testMessageSinkSet = (SetMessageSink(test_show_message), true);

namespace {

// ORs the bit of each action; actionBit gives 0 for numbers out of range, such as 0 and 21, so
// those add nothing.
unsigned maskOf(std::initializer_list<int> actions)
{
    unsigned m = 0;
    for (int a : actions)
        m |= actionBit(a);
    return m;
}

// Each test fills the NLS table and starts from the default mask of Redraw, Help and Exit.
class Keys : public ::testing::Test {
protected:
    void SetUp() override
    {
        NLSFillTable();
        resetActionMask();
    }
};

TEST_F(Keys, Mask)
{
    EXPECT_EQ(actionMask(), maskOf({ACTION_REDRAW, ACTION_HELP, ACTION_EXIT}));
    // setActionEnabled returns the bit that changed: enabling Accept and then disabling it each
    // return its bit, and a second disable returns 0.
    EXPECT_EQ(setActionEnabled(ACTION_ACCEPT, true), actionBit(ACTION_ACCEPT));
    EXPECT_EQ(setActionEnabled(ACTION_ACCEPT, false), actionBit(ACTION_ACCEPT));
    EXPECT_EQ(setActionEnabled(ACTION_ACCEPT, false), 0u) << "was not enabled";
    enableCancelKey();
    EXPECT_TRUE(actionEnabled(ACTION_CANCEL));
    disableCancelKey();
    EXPECT_FALSE(actionEnabled(ACTION_CANCEL));
    EXPECT_EQ(actionBit(0), 0u);
    EXPECT_EQ(actionBit(21), 0u);
    // Clearing leaves no action at all, not even the default ones.
    clearActionMask();
    EXPECT_EQ(actionMask(), 0u);
}

TEST_F(Keys, Matching)
{
    // Several actions share a letter: for a, Accept is taken before Apply, Apply before Reset
    // Print Server and that before Add printer, and a disabled action never matches; upper-case
    // letters match as their lower-case ones.
    struct Case {
        const char* name;
        unsigned mask;
        int key;
        int action;
    } cases[] = {
        {"a: Accept before Apply and Add printer",
         maskOf({ACTION_ACCEPT, ACTION_APPLY, ACTION_ADD_PRINTER}), 'a', ACTION_ACCEPT},
        {"a: Apply before Reset Print Server",
         maskOf({ACTION_APPLY, ACTION_RESET_PRINT_SERVER, ACTION_ADD_PRINTER}), 'a', ACTION_APPLY},
        {"a: Reset Print Server before Add printer",
         maskOf({ACTION_RESET_PRINT_SERVER, ACTION_ADD_PRINTER}), 'a', ACTION_RESET_PRINT_SERVER},
        {"a: Add printer alone", maskOf({ACTION_ADD_PRINTER}), 'a', ACTION_ADD_PRINTER},
        {"a: nothing enabled", DEFAULT_ACTION_MASK, 'a', 0},
        {"upper-case E is Exit", DEFAULT_ACTION_MASK, 'E', ACTION_EXIT},
        {"? is Help", DEFAULT_ACTION_MASK, '?', ACTION_HELP},
        {"r is Redraw", DEFAULT_ACTION_MASK, 'r', ACTION_REDRAW},
        {"f only while Forward is offered", DEFAULT_ACTION_MASK, 'f', 0},
        {"f", maskOf({ACTION_FORWARD}), 'f', ACTION_FORWARD},
        {"b", maskOf({ACTION_BACKWARD}), 'B', ACTION_BACKWARD},
        {"y and n of a question", maskOf({ACTION_YES, ACTION_NO}), 'n', ACTION_NO},
        {"o", maskOf({ACTION_OK}), 'o', ACTION_OK},
        {"c", maskOf({ACTION_CANCEL}), 'c', ACTION_CANCEL},
        {"d", maskOf({ACTION_DONE}), 'd', ACTION_DONE},
        {"l u p v h", maskOf({ACTION_LOCK_PANEL}), 'l', ACTION_LOCK_PANEL},
        {"u", maskOf({ACTION_UNLOCK_PANEL}), 'u', ACTION_UNLOCK_PANEL},
        {"p", maskOf({ACTION_RESET_PRINTER}), 'p', ACTION_RESET_PRINTER},
        {"v", maskOf({ACTION_REMOVE_PRINTER}), 'v', ACTION_REMOVE_PRINTER},
        {"h", maskOf({ACTION_REFRESH_PRINTER}), 'h', ACTION_REFRESH_PRINTER},
        {"a digit is no action", 0xFFFFFFFEu, '1', 0},
        {"Numbered item has no letter", maskOf({ACTION_NUMBERED_ITEM}), 0, 0},
        {"a byte above ASCII", 0xFFFFFFFEu, 0xE1, 0},
    };
    for (const Case& k : cases) {
        // Each case sets the whole mask, so no case depends on the one before.
        setActionMask(k.mask);
        EXPECT_EQ(actionForKey(k.key), k.action) << k.name;
    }
}

TEST_F(Keys, Legend)
{
    // Entries come in a fixed order whatever the mix of actions; each ends in a comma and a blank
    // except Exit, Forward and Backward have no entry, and Numbered item has no key in brackets.
    struct Case {
        const char* name;
        unsigned mask;
        std::string legend;
    } cases[] = {
        {"default", DEFAULT_ACTION_MASK, "[r] Redraw Screen, [?] Help, [e] Exit "},
        {"menu page", maskOf({ACTION_NUMBERED_ITEM, ACTION_ACCEPT, ACTION_CANCEL, ACTION_REDRAW,
                              ACTION_HELP, ACTION_EXIT}),
         " Numbered item, [a] Accept, [c] Cancel, [r] Redraw Screen, [?] Help, [e] Exit "},
        {"question", maskOf({ACTION_YES, ACTION_NO, ACTION_REDRAW, ACTION_EXIT}),
         "[y] Yes, [n] No, [r] Redraw Screen, [e] Exit "},
        {"help screen", HELP_ACTION_MASK, "[o] OK, [r] Redraw Screen, [e] Exit "},
        {"without Exit the legend ends with a comma", maskOf({ACTION_REDRAW, ACTION_HELP}),
         "[r] Redraw Screen, [?] Help, "},
        {"Forward and Backward are on the paging line",
         maskOf({ACTION_FORWARD, ACTION_BACKWARD, ACTION_EXIT}), "[e] Exit "},
        {"printer list order", maskOf({ACTION_ADD_PRINTER, ACTION_REMOVE_PRINTER,
                                       ACTION_REFRESH_PRINTER, ACTION_LOCK_PANEL,
                                       ACTION_RESET_PRINTER, ACTION_DONE, ACTION_APPLY}),
         "[a] Add printer, [v] Remove Printer, [h] Refresh Printer, [a] Apply, [d] Done, "
         "[l] Lock Panel, [p] Reset Printer, "},
    };
    for (const Case& k : cases) {
        std::string all;
        for (const std::string& e : legendEntries(k.mask))
            all += e;
        EXPECT_EQ(all, k.legend) << k.name;
    }
}

TEST_F(Keys, LegendLines)
{
    std::vector<std::string> entries = legendEntries(
        maskOf({ACTION_NUMBERED_ITEM, ACTION_ACCEPT, ACTION_CANCEL, ACTION_REDRAW, ACTION_HELP,
                ACTION_EXIT}));
    // 79 columns: "[e] Exit " at column 69 would reach column 80.
    std::vector<std::string> lines = legendLines(entries, 0, 79);
    // The five entries up to Help take 69 columns; Exit does not fit after them at 79, so it
    // starts a second line, which begins with a blank.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], " Numbered item, [a] Accept, [c] Cancel, [r] Redraw Screen, [?] Help, ");
    EXPECT_EQ(lines[1], " [e] Exit ");
    // At 80 columns all six entries share one line.
    EXPECT_EQ(legendLines(entries, 0, 80).size(), 1u);
    // Every line fits the width.
    for (int width : {20, 30, 40, 78})
        for (const std::string& line : legendLines(entries, 0, width))
            EXPECT_LE(int(line.size()), width) << width;
}

}  // namespace
