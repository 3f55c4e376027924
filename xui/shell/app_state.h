// What the X start-up leaves for every X part: the application context and
// the top-level shell of the toolkit's initialisation and the
// non-main-program flag.
#pragma once

#include <X11/Intrinsic.h>

XtAppContext xui_app_context();
Widget xui_top_level();
void xui_set_application(XtAppContext context, Widget top_level);

// 1 in every program mode but the full manager's (set by the X start-up).
int xui_non_main_program();
void xui_set_non_main_program(int flag);
