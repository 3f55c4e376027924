// The data model's seams to the engine and the X front end.
#include "model/model_hooks.h"

#include "model/nodes.h"

namespace {
// Value-initialised, so every hook starts null and each wrapper below does nothing until
// SetModelHooks fills it.
ModelHooks hooks = {};
}  // namespace

void SetModelHooks(const ModelHooks& h)
{
    hooks = h;
}

ModelHooks GetModelHooks()
{
    return hooks;
}

void PushSettingsPage(NodePtr* page)
{
    // Either way the caller gives the page up: the engine takes it, or it is released here.
    if (hooks.push_pending)
        hooks.push_pending(page);
    else
        free_node_ptr(page, 0);
}

void SetBusyCursor(int on)
{
    if (hooks.set_busy_cursor)
        hooks.set_busy_cursor(on);
}

void UpdateStatusLine(int count, int kind)
{
    if (hooks.update_status_line)
        hooks.update_status_line(count, kind);
}

void ShowPanelLockState(int state, PrinterNode* printer)
{
    if (hooks.show_panel_lock_state)
        hooks.show_panel_lock_state(state, printer);
}
