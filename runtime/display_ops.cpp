// The front-end operations table: the table each front end registers, and
// the display-mode layer's operations, each passed to the table of the mode
// that decides it.
#include "runtime/display.h"

namespace {

const FrontEndOps* tables[FRONT_END_COUNT] = {};

// The entry of a table, when the table and the entry are there.
template <typename Entry, typename... Args>
void call(const FrontEndOps* ops, Entry FrontEndOps::*entry, Args... args)
{
    if (ops != nullptr && ops->*entry != nullptr)
        (ops->*entry)(args...);
}

// The mode of the page on view: while saved forms are replayed without
// pages (display mode 4), the mode the replay was started from.
int page_mode()
{
    int m = GetDisplayMode();
    return m == DISPLAY_STDERR ? GetSavedDisplayMode() : m;
}

const FrontEndOps* current()
{
    return FrontEndOfMode(GetDisplayMode());
}

}  // namespace

void SetFrontEnd(FrontEnd which, const FrontEndOps* ops)
{
    if (which >= 0 && which < FRONT_END_COUNT)
        tables[which] = ops;
}

const FrontEndOps* GetFrontEnd(FrontEnd which)
{
    return which >= 0 && which < FRONT_END_COUNT ? tables[which] : nullptr;
}

const FrontEndOps* FrontEndOfMode(int mode)
{
    switch (mode) {
    case DISPLAY_X: return tables[FRONT_END_X];
    case DISPLAY_SCREEN:
    case DISPLAY_LINE: return tables[FRONT_END_CHAR];
    case DISPLAY_STDERR: return tables[FRONT_END_STDERR];
    default: return nullptr;
    }
}

// The client library's before-send hook: re-arms the X poll timer.
void SchedulePollServer()
{
    call(current(), &FrontEndOps::poll_server);
}

void ShowSplash()
{
    call(tables[FRONT_END_X], &FrontEndOps::show_splash);
}

void CloseSplash()
{
    call(tables[FRONT_END_X], &FrontEndOps::close_splash);
}

void ShowContacting()
{
    call(FrontEndOfMode(page_mode()), &FrontEndOps::show_contacting);
}

void CloseContacting()
{
    call(FrontEndOfMode(page_mode()), &FrontEndOps::close_contacting);
}

void NotifyPrinterWindows(NodePtr* printer, PrinterWindowEvent event)
{
    call(current(), &FrontEndOps::printer_window_event, printer, event);
}

// Pending X events, whatever the mode in force, while X is the interface.
void PumpXEvents()
{
    call(FrontEndOfMode(GetSavedDisplayMode()), &FrontEndOps::pump_events);
}

// The prompts are the character front end's in every mode.
void WaitPageInput()
{
    call(tables[FRONT_END_CHAR], &FrontEndOps::wait_page_input);
}

void WaitPrinterListInput()
{
    call(tables[FRONT_END_CHAR], &FrontEndOps::wait_printer_list_input);
}

void ExitDisplayHook() {}

void ShowAcceptAction() { call(current(), &FrontEndOps::show_accept); }
void HideAcceptAction() { call(current(), &FrontEndOps::hide_accept); }
void ShowCancelAction() { call(current(), &FrontEndOps::show_cancel); }
void HideCancelAction() { call(current(), &FrontEndOps::hide_cancel); }
void ShowDoneAction() { call(current(), &FrontEndOps::show_done); }
void HideDoneAction() { call(current(), &FrontEndOps::hide_done); }
void ShowApplyAction() { call(current(), &FrontEndOps::show_apply); }
void HideApplyAction() { call(current(), &FrontEndOps::hide_apply); }
void ShowPagingActions() { call(current(), &FrontEndOps::show_paging); }
void HidePagingActions() { call(current(), &FrontEndOps::hide_paging); }
void DisableAcceptAction() { call(current(), &FrontEndOps::disable_accept); }
void EnableAcceptAction() { call(current(), &FrontEndOps::enable_accept); }
void EnableAddPrinterKey() { call(current(), &FrontEndOps::enable_add_printer); }
void DisableAddPrinterKey() { call(current(), &FrontEndOps::disable_add_printer); }
void EnableRemovePrinterKey() { call(current(), &FrontEndOps::enable_remove_printer); }
void EnableRefreshPrinterKey() { call(current(), &FrontEndOps::enable_refresh_printer); }

void HideAllActions()
{
    HideAcceptAction();
    HideCancelAction();
    HidePagingActions();
    HideDoneAction();
    HideApplyAction();
}
