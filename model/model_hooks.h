// Seams through which the data model reaches the layers above it: the
// navigation engine (a settings page to show next) and the X front end
// (busy cursor, status line, panel lock indicator). The main program fills
// them at start-up; an unfilled hook does nothing.
#pragma once

struct NodePtr;
struct PrinterNode;

struct ModelHooks {
    void (*push_pending)(NodePtr* page);                   // engine: show page next
    void (*set_busy_cursor)(int on);                       // X: busy cursor on or off
    void (*update_status_line)(int count, int kind);       // X: status line of the list
    void (*show_panel_lock_state)(int state, PrinterNode* printer);  // X: lock indicator
};

void SetModelHooks(const ModelHooks& hooks);
// The hooks as filled so far (a front end adds its own to them).
ModelHooks GetModelHooks();

// Hands a page to the engine; without an engine the page is freed.
void PushSettingsPage(NodePtr* page);
void SetBusyCursor(int on);
void UpdateStatusLine(int count, int kind);
void ShowPanelLockState(int state, PrinterNode* printer);
