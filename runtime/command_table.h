// The command table: one row per command of the main program, indexed by its
// program mode, holding what start-up and the libraries ask of a command.
// The set-up function of each row is the main program's (program/command_setup.h).
#pragma once

#include "runtime/program_mode.h"

// What a command works on.
enum CommandObject : int {
    OBJECT_PRINTERS,       // the server's printers in the full manager
    OBJECT_PRINT_SERVERS,  // print servers through the management server
    OBJECT_SPOOLER,        // the menu of every spooler command
    OBJECT_DEVICE,         // virtual devices
    OBJECT_QUEUE,          // virtual queues
    OBJECT_BOOTP,          // BOOTP entries
};

// What it does with it.
enum CommandVerb : int { VERB_MANAGE, VERB_MENU, VERB_MAKE, VERB_CHANGE, VERB_LIST, VERB_REMOVE };

// The X gate decides before the toolkit starts whether the command runs from
// its flags without the graphical interface. Its rules are tried in order;
// the first that matches gives the answer. Flags are found by prefix.
enum XGateAnswer : int {
    GATE_INTERFACE = 0,     // the toolkit starts
    GATE_COMMAND_FORM = 1,  // runs from its flags without the toolkit
    GATE_MISSING_C = 2,     // "ERROR:  Flag -c not present." and status 1
};
enum XGateMatch : int {
    GATE_ANY,                  // one of the flags is present
    GATE_ALL,                  // every flag is present
    GATE_ANY_WITHOUT_DISPLAY,  // one of the flags, and no "-display"
};
constexpr int GATE_FLAGS = 9;
struct XGateRule {
    XGateMatch match;
    const char* flags[GATE_FLAGS];  // up to the first null; no flag at all always matches
    XGateAnswer answer;
};

// The yes-or-no columns of a row, written in the table as one word of these.
enum CommandTrait : unsigned {
    CMD_CHAINED = 1u << 0,       // chained
    CMD_NEEDS_SERVER = 1u << 1,  // needs_server
    CMD_FULL_MANAGER = 1u << 2,  // full_manager
    CMD_ROOT = 1u << 3,          // root
    CMD_APPLY_FORMS = 1u << 4,   // apply_forms
};

struct CommandEntry {
    ProgramModes mode;
    const char* name;          // the program name it runs under
    CommandObject object;
    CommandVerb verb;
    bool chained;              // after an action back to the root page, else the program ends
    bool needs_server;         // always connects to the management server
    bool full_manager;         // the printer manager: printer list window and its loops
    bool root;                 // a privileged user runs it as root
    bool apply_forms;          // its forms end with Apply (they change print servers)
    int end_of_input_status;   // exit status when the character front end's input ends
    const char* first_next;    // next-function run when the set-up returns, or null
    const char* interactive;   // flag for its interactive form, given again on restart
    const XGateRule* x_gate;   // null: the toolkit always starts
};

constexpr int COMMAND_COUNT = 13;
extern const CommandEntry CommandTable[COMMAND_COUNT];

// The row of the running command (program mode 0 before it is known).
const CommandEntry& RunningCommand();
// The row of a mode or an engine operation number; null for an operation
// that is no command's (the update, font and flash operations).
const CommandEntry* FindCommand(int mode);
// Whether the mode or operation is a command on the object (that does the
// verb); false for an operation no command has.
bool CommandOn(int mode, CommandObject object);
bool CommandDoes(int mode, CommandObject object, CommandVerb verb);
// The command that makes the given object (mkvntdev, mkvntque, mkbootp).
ProgramModes MakeCommandFor(CommandObject object);
// True for the commands on the host's spooler (vntprt and the device, queue
// and BOOTP commands), false for those on printers through the server.
inline bool OnSpooler(const CommandEntry& command)
{
    return command.object >= OBJECT_SPOOLER;
}
