// The application state that the X start-up fills once per process.
#include "xui/shell/app_state.h"

namespace {
XtAppContext appContext = nullptr;
Widget topLevel = nullptr;
int nonMainProgram = 0;
}  // namespace

XtAppContext xui_app_context()
{
    return appContext;
}

Widget xui_top_level()
{
    return topLevel;
}

void xui_set_application(XtAppContext context, Widget top_level)
{
    appContext = context;
    topLevel = top_level;
}

int xui_non_main_program()
{
    return nonMainProgram;
}

void xui_set_non_main_program(int flag)
{
    nonMainProgram = flag;
}

