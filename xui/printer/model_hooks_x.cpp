// The data model's seams as the X front end fills them: the engine's page
// queue, the busy cursor of the main window and the printer list's status
// line.
#include "engine/navigation.h"
#include "model/model_hooks.h"
#include "xui/front_end.h"
#include "xui/printer/status_line.h"
#include "xui/shell/main_window.h"
#include "xui/shell/widgets.h"

namespace {

void busy_cursor(int on)
{
    set_busy_cursor(on ? 1 : 0, get_main_shell());
}

}  // namespace

void install_x_model_hooks()
{
    SetModelHooks({pushPending, busy_cursor, update_status_line, nullptr});
}
