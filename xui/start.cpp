// The X start-up: program name and mode, then the command gate that decides
// whether a command runs from its arguments without the graphical interface;
// only otherwise the toolkit starts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "runtime/arguments.h"
#include "runtime/file_utils.h"
#include "runtime/options.h"
#include "runtime/program_mode.h"
#include "xui/pending.h"

namespace {

// A flag counts as present when FindFlag gives an index of zero or more.
bool has(int* argc, char** argv, const char* flag)
{
    return FindFlag(argc, argv, flag) >= 0;
}

bool any(int* argc, char** argv, std::initializer_list<const char*> flags)
{
    for (const char* f : flags)
        if (has(argc, argv, f))
            return true;
    return false;
}

// Standard output is flushed first, so that what was printed before comes ahead of the error; the
// process then ends with status 1.
[[noreturn]] void missing_c()
{
    std::fflush(stdout);
    std::fputs("ERROR:  Flag -c not present. \n", stderr);
    std::exit(1);
}

}  // namespace

// Returns 1 when the mode's command runs from its arguments, 0 when the graphical interface
// starts. For example, under MODE_LSVNTPRT, "-d" without "-display" gives 1, "-D" alone gives 0,
// and no flags at all give 1.
int x_command_gate(int* argc, char** argv)
{
    bool noDisplay = !has(argc, argv, "-display");
    switch (programIndex()) {
    case MODE_CHVNTPRT:
        // Here "-D" always keeps the graphical interface, even when command flags are given.
        if (!has(argc, argv, "-D") &&
            any(argc, argv, {"-c", "-l", "-R", "-t", "-u", "-L", "-N", "-A", "-B"}))
            return 1;
        return 0;
    case MODE_LSVNTDEV:
        return has(argc, argv, "-c") && has(argc, argv, "-d") ? 1 : 0;
    case MODE_RMVNTDEV:
        return has(argc, argv, "-d") ? 1 : 0;
    case MODE_LSVNTPRT:
        if (has(argc, argv, "-q"))
            return 1;
        if (has(argc, argv, "-d") && noDisplay)
            return 1;
        if (any(argc, argv, {"-l", "-s", "-f", "-L", "-v"}))
            return 1;
        return has(argc, argv, "-D") ? 0 : 1;
    case MODE_LSVNTQUE:
        return has(argc, argv, "-c") && has(argc, argv, "-q") ? 1 : 0;
    case MODE_MKVNTDEV:
        if (has(argc, argv, "-c"))
            return 1;
        // "-d" without "-display" and without "-c" is an error in this mode, not a choice between
        // the two.
        if (has(argc, argv, "-d") && noDisplay)
            missing_c();
        return any(argc, argv, {"-o", "-net", "-par", "-p", "-a", "-ser"}) ? 1 : 0;
    case MODE_MKVNTQUE:
        if (has(argc, argv, "-c"))
            return 1;
        if (has(argc, argv, "-q"))
            missing_c();
        if (has(argc, argv, "-d") && noDisplay)
            return 1;
        return any(argc, argv, {"-p", "-s", "-b"}) ? 1 : 0;
    case MODE_RMVNTQUE:
        return has(argc, argv, "-q") ? 1 : 0;
    default:
        return 0;
    }
}

int init_x_application(int* argc, char** argv)
{
    // The program names must be filled first, and argv[0] must be cut to its base name, before
    // findProgramIndex reads it to set the mode that the gate switches on.
    FillProgramNames();
    char* base = BaseName(argv[0]);
    argv[0] = ArgumentText(base);
    std::free(base);
    findProgramIndex(&argv[0]);
    // Under a command, the toolkit never starts.
    if (x_command_gate(argc, argv) == 1)
        return 1;
    return start_x_toolkit(argc, argv);
}
