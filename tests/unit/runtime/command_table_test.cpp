// The command table: a row per program mode under its program name, and
// X-gate rule lists that end.
#include <gtest/gtest.h>

#include "runtime/command_table.h"
#include "runtime/program_mode.h"

namespace {

TEST(CommandTable, EachModeHasItsRowUnderItsProgramName)
{
    FillProgramNames();
    const char* const* names = GetProgramNames();
    for (int mode = 0; mode < PROGRAM_SLOTS; mode++) {
        const CommandEntry* command = FindCommand(mode);
        if (mode >= COMMAND_COUNT) {
            EXPECT_EQ(command, nullptr) << mode;
            EXPECT_EQ(names[mode], nullptr) << mode;
            continue;
        }
        ASSERT_NE(command, nullptr) << mode;
        EXPECT_EQ(command->mode, mode);
        EXPECT_STREQ(command->name, names[mode]);
    }
    EXPECT_EQ(FindCommand(-1), nullptr);
}

// The gate stops at the first rule that matches: every list must end with
// the rule of no flags, or the gate reads past it.
TEST(CommandTable, EachXGateEndsWithARuleThatAlwaysMatches)
{
    for (const CommandEntry& command : CommandTable) {
        if (command.x_gate == nullptr)
            continue;
        int rules = 0;
        while (command.x_gate[rules].flags[0] != nullptr)
            ASSERT_LT(++rules, 8) << command.name << ": no closing rule";
        EXPECT_NE(command.x_gate[rules].answer, GATE_MISSING_C) << command.name;
    }
}

}  // namespace
