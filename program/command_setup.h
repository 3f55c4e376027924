// The per-command set-up of the command forms: each decides from the command
// line whether the command runs to its end from its options (and exits) or
// returns so that its interactive forms open.
#pragma once

#include "runtime/options.h"
#include "runtime/program_mode.h"

// The main program's columns of the command table (runtime/command_table.h),
// in the order of the program modes: the set-up that start-up runs for the
// command and, for a form run from "-c", the option table it is checked by
// before the data loads.
using CommandSetUp = void (*)(int* argc, char** argv);
struct CommandSetUpEntry {
    ProgramModes mode;
    CommandSetUp set_up;
    const OptionList* form_options;  // null: no "-c" form
};
const CommandSetUpEntry& CommandSetUpOf(int mode);

// The command forms that run from their options ("-c": mkvntdev, mkvntque,
// mkbootp) check the privilege and their options before the program loads
// its data; a failure ends the program. Start-up calls it; the set-up
// functions then install from the options taken.
void CheckCommandForm(int* argc, char** argv);
// lsvntprt and chvntprt given "-h" with no host after it: says how to name
// the hosts and ends before the server is asked for anything.
void CheckHostListGiven(int argc, char** argv);

// vntprt: the menu of every spooler command is the first page.
void SetUpVntprt(int* argc, char** argv);
void SetUpMkvntdev(int* argc, char** argv);
void SetUpMkvntque(int* argc, char** argv);
void SetUpMkbootp(int* argc, char** argv);
void SetUpRmvntdev(int* argc, char** argv);
void SetUpRmvntque(int* argc, char** argv);
void SetUpChvntdev(int* argc, char** argv);
void SetUpChvntque(int* argc, char** argv);
void SetUpLsvntdev(int* argc, char** argv);
void SetUpLsvntque(int* argc, char** argv);
void SetUpChvntprt(int* argc, char** argv);
void SetUpLsvntprt(int* argc, char** argv);
