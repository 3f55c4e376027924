// ProgramExit: interface clean-up, server unregistration (not for the
// server-host status -2), the debug memory clean-up, then exit.
#include "runtime/program_exit.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/program_mode.h"
#include "runtime/trace_file.h"

namespace {
ExitHooks hooks = {};
int exiting = 0;
int inside = 0;
}  // namespace

void SetExitHooks(const ExitHooks& h)
{
    hooks = h;
}

void SetExiting()
{
    exiting = 1;
}

int IsExiting()
{
    return exiting;
}

void ProgramExit(int status)
{
    // A failure inside the clean-up that exits again ends at once.
    if (inside++) {
        std::fflush(nullptr);
        std::exit(status);
    }
    if (hooks.cleanup_interface)
        hooks.cleanup_interface();
    if (status != -2) {
        SetExiting();
        if (hooks.unregister)
            hooks.unregister();
    }
    if (DebugLevel != 0 && hooks.memory_set_up && hooks.memory_set_up()) {
        std::fputs("Cleaning up memory!\n", stdout);
        if (hooks.free_all_memory)
            hooks.free_all_memory();
        std::fputs("Done cleaning up memory!\n", stdout);
    }
    CloseTraceFile();
    std::fflush(nullptr);
    std::exit(status);
}
