// The character front end's start (the program-name table and the program
// mode from the base name of argument 0), its set-up on the terminal and
// its end.
#include <cstdio>
#include <cstdlib>

#include "charui/charui.h"
#include "charui/terminal.h"
#include "charui/terminfo.h"
#include "runtime/arguments.h"
#include "runtime/display.h"
#include "runtime/file_utils.h"
#include "runtime/program_mode.h"

void init_char_application(int*, char** argv)
{
    FillProgramNames();
    char* base = BaseName(argv[0]);
    argv[0] = ArgumentText(base);
    std::free(base);
    findProgramIndex(&argv[0]);
}

void startCharInterface(int, char**)
{
    if (checkTerminal() != 0)
        SetDisplayMode(DISPLAY_LINE);
    else
        installWindowChangeHandler();
}

void endCharInterface()
{
    restoreTerminalMode();
    std::fputc('\n', stdout);
    std::fflush(stdout);
    unloadTerminalDescription();
}
