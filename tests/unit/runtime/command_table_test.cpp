// The command table: a row per program mode under its program name, each
// row's columns as the command is described (written here on their own, not
// copied from the table), and X-gate rule lists that end.
#include <gtest/gtest.h>

#include <string>

#include "runtime/command_table.h"
#include "runtime/program_mode.h"

namespace {

// A row as the command is described:
// - object and verb: what its name says (mk make, ch change, ls list,
//   rm remove; dev devices, que queues, prt print servers);
// - only the spooler menu goes back to its first page after an action;
// - the printer manager and the list and change of print servers connect to
//   the management server at start; the manager alone has the printer list;
// - a privileged user runs every command but the printer manager as root;
// - the forms of the change of print servers end with Apply;
// - input that ends before a make, change or removal is done is a failure
//   (-1); input that ends on a page that only shows leaves as Exit does (0);
// - the make and remove commands of the spooler start with their forms'
//   first next-function; the list and change of print servers start again
//   in their interactive form with "-D";
// - X gate: the rules by which a command runs from its flags without the
//   toolkit ("a|b" any flag present, "a&b" all of them, "then" the answer:
//   form, interface or "-c missing"), in the order they are tried.
struct Expected {
    const char* name;
    CommandObject object;
    CommandVerb verb;
    bool chained, needs_server, full_manager, root, apply_forms;
    int end_of_input_status;
    const char* first_next;
    const char* interactive;
    const char* x_gate;
};

const Expected kCommands[] = {
    {"corvane", OBJECT_PRINTERS, VERB_MANAGE, false, true, true, false, false, 0, nullptr,
     nullptr, ""},
    {"lsvntprt", OBJECT_PRINT_SERVERS, VERB_LIST, false, true, false, true, false, 0, nullptr,
     "-D",
     "-q then form; -d without -display then form; -l|-s|-f|-L|-v then form; "
     "-D then interface; else form"},
    {"chvntprt", OBJECT_PRINT_SERVERS, VERB_CHANGE, false, true, false, true, true, -1, nullptr,
     "-D", "-D then interface; -c|-l|-R|-t|-u|-L|-N|-A|-B then form; else interface"},
    {"vntprt", OBJECT_SPOOLER, VERB_MENU, true, false, false, true, false, 0, nullptr, nullptr,
     ""},
    {"mkvntdev", OBJECT_DEVICE, VERB_MAKE, false, false, false, true, false, -1, "mkvirdev()",
     nullptr,
     "-c then form; -d without -display then -c missing; -o|-net|-par|-p|-a|-ser then form; "
     "else interface"},
    {"chvntdev", OBJECT_DEVICE, VERB_CHANGE, false, false, false, true, false, -1, nullptr,
     nullptr, ""},
    {"lsvntdev", OBJECT_DEVICE, VERB_LIST, false, false, false, true, false, 0, nullptr, nullptr,
     "-c&-d then form; else interface"},
    {"rmvntdev", OBJECT_DEVICE, VERB_REMOVE, false, false, false, true, false, -1, "rmvirdev()",
     nullptr, "-d then form; else interface"},
    {"mkvntque", OBJECT_QUEUE, VERB_MAKE, false, false, false, true, false, -1, "mkvntprt()",
     nullptr,
     "-c then form; -q then -c missing; -d without -display then form; -p|-s|-b then form; "
     "else interface"},
    {"chvntque", OBJECT_QUEUE, VERB_CHANGE, false, false, false, true, false, -1, nullptr,
     nullptr, ""},
    {"lsvntque", OBJECT_QUEUE, VERB_LIST, false, false, false, true, false, 0, nullptr, nullptr,
     "-c&-q then form; else interface"},
    {"rmvntque", OBJECT_QUEUE, VERB_REMOVE, false, false, false, true, false, -1, "rmvntprt()",
     nullptr, "-q then form; else interface"},
    {"mkbootp", OBJECT_BOOTP, VERB_MAKE, false, false, false, true, false, -1, "mkbootp()",
     nullptr, ""},
};
static_assert(sizeof kCommands / sizeof kCommands[0] == COMMAND_COUNT, "a row per command");

std::string text(const char* s)
{
    return s != nullptr ? s : "(none)";
}

// A command's gate rules written as in kCommands; "" for none.
std::string gateText(const XGateRule* rules)
{
    static const char* const answers[] = {"interface", "form", "-c missing"};
    std::string out;
    for (const XGateRule* rule = rules; rule != nullptr; rule++) {
        if (!out.empty())
            out += "; ";
        if (rule->flags[0] == nullptr) {
            out += std::string("else ") + answers[rule->answer];
            break;
        }
        for (int i = 0; i < GATE_FLAGS && rule->flags[i] != nullptr; i++)
            out += std::string(i == 0 ? "" : rule->match == GATE_ALL ? "&" : "|") + rule->flags[i];
        if (rule->match == GATE_ANY_WITHOUT_DISPLAY)
            out += " without -display";
        out += std::string(" then ") + answers[rule->answer];
    }
    return out;
}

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

TEST(CommandTable, EachRowSaysWhatItsCommandIs)
{
    for (int mode = 0; mode < COMMAND_COUNT; mode++) {
        const Expected& e = kCommands[mode];
        const CommandEntry& c = CommandTable[mode];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(c.name, e.name);
        EXPECT_EQ(c.object, e.object);
        EXPECT_EQ(c.verb, e.verb);
        EXPECT_EQ(c.chained, e.chained);
        EXPECT_EQ(c.needs_server, e.needs_server);
        EXPECT_EQ(c.full_manager, e.full_manager);
        EXPECT_EQ(c.root, e.root);
        EXPECT_EQ(c.apply_forms, e.apply_forms);
        EXPECT_EQ(c.end_of_input_status, e.end_of_input_status);
        EXPECT_EQ(text(c.first_next), text(e.first_next));
        EXPECT_EQ(text(c.interactive), text(e.interactive));
        EXPECT_EQ(gateText(c.x_gate), e.x_gate);
    }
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
