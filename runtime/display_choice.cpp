// The choice of interface at start-up and at set-up, and the front end's
// life cycle: the X front end where one is registered and X is asked for,
// else the character front end.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "runtime/display.h"
#include "runtime/options.h"
#include "runtime/program_mode.h"
#include "runtime/startup_state.h"
#include "runtime/trace_file.h"

namespace {

bool all_terminals()
{
    return isatty(2) && isatty(0) && isatty(1);
}

bool has_x()
{
    return GetFrontEnd(FRONT_END_X) != nullptr;
}

// The argument after "-display", or null.
const char* display_argument(int argc, char** argv)
{
    int i = FindFlag(&argc, argv, "-display");
    return i >= 0 && i + 1 < argc ? argv[i + 1] : nullptr;
}

// The character front end's share of the life cycle (display modes 1 to 3).
const FrontEndOps* char_life_cycle()
{
    int m = GetDisplayMode();
    bool character = m == DISPLAY_NONE || m == DISPLAY_SCREEN || m == DISPLAY_LINE;
    return character ? GetFrontEnd(FRONT_END_CHAR) : nullptr;
}

}  // namespace

int ChooseInterface(int* argc, char** argv)
{
    if (FindFlag(argc, argv, "-C") < 0 && has_x()) {
        const char* name = nullptr;
        bool known = false;
        if (FindFlag(argc, argv, "-display") >= 0) {
            known = true;
            name = display_argument(*argc, argv);
        } else if (const char* env = std::getenv("DISPLAY")) {
            known = true;
            name = env;
        }
        if (known) {
            if (name != nullptr)
                SetDisplayName(name);
            SetDisplayMode(DISPLAY_X);
            SetXRequested(1);
            return 1;
        }
    }
    SetDisplayMode(all_terminals() ? DISPLAY_SCREEN : DISPLAY_LINE);
    SetXRequested(0);
    return 0;
}

void DetectDisplayMode(int argc, char** argv)
{
    if (!has_x()) {
        // Without X the three terminals alone decide.
        SetDisplayMode(all_terminals() ? DISPLAY_SCREEN : DISPLAY_LINE);
        SetXRequested(0);
        SetSavedDisplayMode(GetDisplayMode());
        return;
    }
    bool forceLine = programIndex() == MODE_MKVNTQUE && FindFlag(&argc, argv, "-d") >= 0;
    // Once the X start answered that the command runs without the GUI, the
    // toolkit was never started: the character front end serves.
    bool character = forceLine || FindFlag(&argc, argv, "-C") >= 0 || NoGui != 0;
    if (!character) {
        bool display = FindFlag(&argc, argv, "-display") >= 0;
        const char* env = std::getenv("DISPLAY");
        if (XRequested() || display || env != nullptr) {
            if (!XRequested()) {
                const char* name = display ? display_argument(argc, argv) : env;
                if (name != nullptr)
                    SetDisplayName(name);
            }
            SetDisplayMode(DISPLAY_X);
            SetXRequested(1);
            SetSavedDisplayMode(DISPLAY_X);
            return;
        }
    }
    SetDisplayMode(!forceLine && all_terminals() ? DISPLAY_SCREEN : DISPLAY_LINE);
    SetXRequested(0);
    SetSavedDisplayMode(GetDisplayMode());
}

void SetUpInterface(int argc, char** argv)
{
    DetectDisplayMode(argc, argv);
    const FrontEndOps* ops = nullptr;
    switch (GetDisplayMode()) {
    case DISPLAY_X: ops = GetFrontEnd(FRONT_END_X); break;
    case DISPLAY_NONE:
    case DISPLAY_SCREEN: ops = GetFrontEnd(FRONT_END_CHAR); break;
    default: break;
    }
    if (ops != nullptr && ops->set_up != nullptr)
        ops->set_up(argc, argv);
    TraceLine("SetUpInterface: display mode %d\n", GetDisplayMode());
    HideAllActions();
}

void RunMainLoop()
{
    const FrontEndOps* ops = GetDisplayMode() == DISPLAY_X ? GetFrontEnd(FRONT_END_X)
                                                           : char_life_cycle();
    if (ops != nullptr && ops->run_main_loop != nullptr)
        ops->run_main_loop();
}

void CleanupInterface()
{
    const FrontEndOps* ops = GetDisplayMode() == DISPLAY_X ? GetFrontEnd(FRONT_END_X)
                                                           : char_life_cycle();
    if (ops != nullptr && ops->clean_up != nullptr)
        ops->clean_up();
}
