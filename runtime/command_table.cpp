// The command table and its X-gate rules.
#include "runtime/command_table.h"

namespace {

// The X-gate rules of the commands that have a form run from flags; each
// list ends with a rule of no flags, its answer when no other rule matched.
constexpr XGateRule lsvntprtGate[] = {
    {GATE_ANY, {"-q"}, GATE_COMMAND_FORM},
    {GATE_ANY_WITHOUT_DISPLAY, {"-d"}, GATE_COMMAND_FORM},
    {GATE_ANY, {"-l", "-s", "-f", "-L", "-v"}, GATE_COMMAND_FORM},
    {GATE_ANY, {"-D"}, GATE_INTERFACE},
    {GATE_ANY, {}, GATE_COMMAND_FORM},
};
// -D is tried first, so "chvntprt -D -c" opens the interface although -c alone would run the
// command form; with neither kind of flag the interface starts too.
constexpr XGateRule chvntprtGate[] = {
    {GATE_ANY, {"-D"}, GATE_INTERFACE},
    {GATE_ANY, {"-c", "-l", "-R", "-t", "-u", "-L", "-N", "-A", "-B"}, GATE_COMMAND_FORM},
    {GATE_ANY, {}, GATE_INTERFACE},
};
// -c wins over every other flag; -d without "-display" and without -c ends with the missing -c
// error and status 1, while -d given with "-display" falls through, reaching the command form only
// when one of -o, -net, -par, -p, -a or -ser is also given.
constexpr XGateRule mkvntdevGate[] = {
    {GATE_ANY, {"-c"}, GATE_COMMAND_FORM},
    {GATE_ANY_WITHOUT_DISPLAY, {"-d"}, GATE_MISSING_C},
    {GATE_ANY, {"-o", "-net", "-par", "-p", "-a", "-ser"}, GATE_COMMAND_FORM},
    {GATE_ANY, {}, GATE_INTERFACE},
};
// GATE_ALL needs both flags, so -c without -d opens the interface.
constexpr XGateRule lsvntdevGate[] = {
    {GATE_ALL, {"-c", "-d"}, GATE_COMMAND_FORM},
    {GATE_ANY, {}, GATE_INTERFACE},
};
// Here -d alone is enough for the command form.
constexpr XGateRule rmvntdevGate[] = {
    {GATE_ANY, {"-d"}, GATE_COMMAND_FORM},
    {GATE_ANY, {}, GATE_INTERFACE},
};
// -q is tried before -d, so "-q -d" without -c gives the missing -c error rather than the command
// form; DetectDisplayMode also forces the line display for mkvntque whenever -d is present.
constexpr XGateRule mkvntqueGate[] = {
    {GATE_ANY, {"-c"}, GATE_COMMAND_FORM},
    {GATE_ANY, {"-q"}, GATE_MISSING_C},
    {GATE_ANY_WITHOUT_DISPLAY, {"-d"}, GATE_COMMAND_FORM},
    {GATE_ANY, {"-p", "-s", "-b"}, GATE_COMMAND_FORM},
    {GATE_ANY, {}, GATE_INTERFACE},
};
// Both -c and -q are needed, as for lsvntdev.
constexpr XGateRule lsvntqueGate[] = {
    {GATE_ALL, {"-c", "-q"}, GATE_COMMAND_FORM},
    {GATE_ANY, {}, GATE_INTERFACE},
};
constexpr XGateRule rmvntqueGate[] = {
    {GATE_ANY, {"-q"}, GATE_COMMAND_FORM},
    {GATE_ANY, {}, GATE_INTERFACE},
};

// A row with its yes-or-no columns given as one word of CommandTrait.
constexpr CommandEntry row(ProgramModes mode, const char* name, CommandObject object,
                           CommandVerb verb, unsigned traits, int end_of_input_status,
                           const char* first_next, const char* interactive,
                           const XGateRule* x_gate)
{
    // The braces follow CommandEntry's field order, so each bit lands in its own column; for
    // example CMD_NEEDS_SERVER | CMD_ROOT sets needs_server and root and leaves chained,
    // full_manager and apply_forms false.
    return {mode,
            name,
            object,
            verb,
            (traits & CMD_CHAINED) != 0,
            (traits & CMD_NEEDS_SERVER) != 0,
            (traits & CMD_FULL_MANAGER) != 0,
            (traits & CMD_ROOT) != 0,
            (traits & CMD_APPLY_FORMS) != 0,
            end_of_input_status,
            first_next,
            interactive,
            x_gate};
}

}  // namespace

// One row per command, in the order of the program modes. Columns:
//   mode, name, object, verb, traits (chained, needs_server, full_manager,
//   root, apply_forms), end_of_input_status, first_next, interactive, x_gate
constexpr CommandEntry CommandTable[COMMAND_COUNT] = {
    row(MODE_CORVANE, "corvane", OBJECT_PRINTERS, VERB_MANAGE, CMD_NEEDS_SERVER | CMD_FULL_MANAGER,
        0, nullptr, nullptr, nullptr),
    row(MODE_LSVNTPRT, "lsvntprt", OBJECT_PRINT_SERVERS, VERB_LIST, CMD_NEEDS_SERVER | CMD_ROOT,
        0, nullptr, "-D", lsvntprtGate),
    row(MODE_CHVNTPRT, "chvntprt", OBJECT_PRINT_SERVERS, VERB_CHANGE,
        CMD_NEEDS_SERVER | CMD_ROOT | CMD_APPLY_FORMS, -1, nullptr, "-D", chvntprtGate),
    row(MODE_VNTPRT, "vntprt", OBJECT_SPOOLER, VERB_MENU, CMD_CHAINED | CMD_ROOT,
        0, nullptr, nullptr, nullptr),
    row(MODE_MKVNTDEV, "mkvntdev", OBJECT_DEVICE, VERB_MAKE, CMD_ROOT,
        -1, "mkvirdev()", nullptr, mkvntdevGate),
    row(MODE_CHVNTDEV, "chvntdev", OBJECT_DEVICE, VERB_CHANGE, CMD_ROOT,
        -1, nullptr, nullptr, nullptr),
    row(MODE_LSVNTDEV, "lsvntdev", OBJECT_DEVICE, VERB_LIST, CMD_ROOT,
        0, nullptr, nullptr, lsvntdevGate),
    row(MODE_RMVNTDEV, "rmvntdev", OBJECT_DEVICE, VERB_REMOVE, CMD_ROOT,
        -1, "rmvirdev()", nullptr, rmvntdevGate),
    row(MODE_MKVNTQUE, "mkvntque", OBJECT_QUEUE, VERB_MAKE, CMD_ROOT,
        -1, "mkvntprt()", nullptr, mkvntqueGate),
    row(MODE_CHVNTQUE, "chvntque", OBJECT_QUEUE, VERB_CHANGE, CMD_ROOT,
        -1, nullptr, nullptr, nullptr),
    row(MODE_LSVNTQUE, "lsvntque", OBJECT_QUEUE, VERB_LIST, CMD_ROOT,
        0, nullptr, nullptr, lsvntqueGate),
    row(MODE_RMVNTQUE, "rmvntque", OBJECT_QUEUE, VERB_REMOVE, CMD_ROOT,
        -1, "rmvntprt()", nullptr, rmvntqueGate),
    row(MODE_MKBOOTP, "mkbootp", OBJECT_BOOTP, VERB_MAKE, CMD_ROOT,
        -1, "mkbootp()", nullptr, nullptr),
};

namespace {
// RunningCommand, FindCommand and CommandDoes use the mode as the row index, so a row out of mode
// order would hand back another command's row; this check makes such a table fail to build.
constexpr bool rowsInModeOrder()
{
    for (int i = 0; i < COMMAND_COUNT; i++)
        if (CommandTable[i].mode != i)
            return false;
    return true;
}
static_assert(rowsInModeOrder(), "the command table is indexed by program mode");
}  // namespace

const CommandEntry& RunningCommand()
{
    // Row 0 is corvane's, so before the mode is known this yields the corvane row.
    return CommandTable[programIndex()];
}

const CommandEntry* FindCommand(int mode)
{
    // Any value outside 0 to COMMAND_COUNT-1, for instance -1 or 13, gives null.
    return mode >= 0 && mode < COMMAND_COUNT ? &CommandTable[mode] : nullptr;
}

bool CommandOn(int mode, CommandObject object)
{
    const CommandEntry* command = FindCommand(mode);
    // An unknown mode has no row and answers false for every object.
    return command != nullptr && command->object == object;
}

bool CommandDoes(int mode, CommandObject object, CommandVerb verb)
{
    // CommandOn being true already proves the mode is in range, so the direct index after &&
    // cannot run past the table.
    return CommandOn(mode, object) && CommandTable[mode].verb == verb;
}

ProgramModes MakeCommandFor(CommandObject object)
{
    // The first row that makes the object wins; OBJECT_DEVICE yields MODE_MKVNTDEV.
    for (const CommandEntry& c : CommandTable)
        if (c.object == object && c.verb == VERB_MAKE)
            return c.mode;
    // Objects without a make row, such as OBJECT_PRINTERS or OBJECT_SPOOLER, fall back to
    // MODE_CORVANE.
    return MODE_CORVANE;
}
