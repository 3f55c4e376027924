// start_x_driver and run_x_driver: the steps of vntprt.X's X start that the
// drivers take, in its order.
#include "tests/lib/x_driver.h"

#include <cstdlib>

#include "program/display/display_layer.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/program_mode.h"
#include "xui/front_end.h"
#include "xui/shell/app_state.h"
#include "xui/shell/event_loop.h"

bool start_x_driver(int* count, char** args)
{
    InstallDisplayLayer();
    NLSFillTable();
    FillProgramNames();
    findProgramIndex(&args[0]);
    SetXRequested(1);
    SetDisplayMode(DISPLAY_X);
    if (const char* display = std::getenv("DISPLAY"))
        SetDisplayName(display);
    return start_x_toolkit(count, args) == 0;
}

void run_x_driver(XtTimerCallbackProc first)
{
    XtAppAddTimeOut(xui_app_context(), 0, first, nullptr);
    run_main_loop();
}
