// The character front end's start: the program-name table and the program
// mode from the base name of argument 0.
#include <cstdlib>

#include "charui/pending.h"
#include "runtime/arguments.h"
#include "runtime/file_utils.h"
#include "runtime/program_mode.h"

void init_char_application(int* argc, char** argv)
{
    FillProgramNames();
    char* base = BaseName(argv[0]);
    argv[0] = ArgumentText(base);
    std::free(base);
    findProgramIndex(&argv[0]);
}
