// The display-mode layer: the display mode and its state, and the front-end
// operations table through which every user-interface operation of the
// shared code reaches the X front end, the character front end or standard
// error. Each front end fills a table when the program starts.
#pragma once

#include "runtime/printer_window_event.h"

struct NodePtr;

enum DisplayModes : int {
    DISPLAY_X = 0,
    DISPLAY_NONE = 1,
    DISPLAY_SCREEN = 2,
    DISPLAY_LINE = 3,
    DISPLAY_STDERR = 4,
    DISPLAY_SILENT = 6,
};

// ---- state ------------------------------------------------------------------
void SetDisplayMode(int mode);
int GetDisplayMode();
void SetSavedDisplayMode(int mode);
int GetSavedDisplayMode();
void SetXRequested(int requested);
int XRequested();
void SetDisplayName(const char* name);
const char* GetDisplayName();
int StartupPauseRequested();
void RequestStartupPause();
// Messages written to standard error so far (start-up pause rule).
int StderrMessageCount();
void CountStderrMessage();

// ---- front-end operations table --------------------------------------------
// The operations of one front end. A null entry does nothing, so a front end
// fills only what it has (the character front end has no paging actions,
// the standard-error output only shows nodes).
struct FrontEndOps {
    // life cycle
    int (*start)(int* argc, char** argv);   // the front end's start: 1 when no GUI runs
    void (*set_up)(int argc, char** argv);  // builds the interface once the mode is known
    void (*run_main_loop)();                // does not return
    void (*clean_up)();
    // services
    void (*poll_server)();                  // before each packet the client library sends
    void (*show_splash)();
    void (*close_splash)();
    void (*show_contacting)();
    void (*close_contacting)();
    void (*printer_window_event)(NodePtr* printer, PrinterWindowEvent event);
    void (*pump_events)();
    void (*wait_page_input)();
    void (*wait_printer_list_input)();
    void (*show_node)(NodePtr* node);       // by node kind
    // actions
    void (*show_accept)();
    void (*hide_accept)();
    void (*show_cancel)();
    void (*hide_cancel)();
    void (*show_done)();
    void (*hide_done)();
    void (*show_apply)();
    void (*hide_apply)();
    void (*show_paging)();
    void (*hide_paging)();
    void (*disable_accept)();
    void (*enable_accept)();
    void (*enable_add_printer)();
    void (*disable_add_printer)();
    void (*enable_remove_printer)();
    void (*enable_refresh_printer)();
};

// Which table serves: the X front end in display mode 0, the character
// front end in modes 2 and 3 (and for the prompts), the standard-error
// output in mode 4; modes 1 and 6 have none.
enum FrontEnd : int {
    FRONT_END_X = 0,
    FRONT_END_CHAR = 1,
    FRONT_END_STDERR = 2,
};
constexpr int FRONT_END_COUNT = 3;

// Registers a front end's table (kept by pointer; null takes it away).
void SetFrontEnd(FrontEnd which, const FrontEndOps* ops);
// The table registered for a front end, or null.
const FrontEndOps* GetFrontEnd(FrontEnd which);
// The table that serves a display mode, or null.
const FrontEndOps* FrontEndOfMode(int mode);

// ---- interface choice and life cycle ------------------------------------------
// At start: 1 when X is chosen (only where the X front end is registered),
// else 0; sets the display mode, the X-requested byte and the display name.
int ChooseInterface(int* argc, char** argv);
void DetectDisplayMode(int argc, char** argv);
void SetUpInterface(int argc, char** argv);
void RunMainLoop();
void CleanupInterface();

// ---- operations (through the table of the mode in force) -------------------
void SchedulePollServer();
// The X splash window while the program connects to the server; nothing
// without X.
void ShowSplash();
void CloseSplash();
// "Contacting" while a print server is looked up: the X dialog, or a line
// under the character page; nothing on standard error.
void ShowContacting();
void CloseContacting();
void NotifyPrinterWindows(NodePtr* printer, PrinterWindowEvent event);
void PumpXEvents();
void WaitPageInput();
void WaitPrinterListInput();
void ExitDisplayHook();

void ShowAcceptAction();
void HideAcceptAction();
void ShowCancelAction();
void HideCancelAction();
void ShowDoneAction();
void HideDoneAction();
void ShowApplyAction();
void HideApplyAction();
void ShowPagingActions();
void HidePagingActions();
void DisableAcceptAction();
void EnableAcceptAction();
void EnableAddPrinterKey();
void DisableAddPrinterKey();
void EnableRemovePrinterKey();
void EnableRefreshPrinterKey();
void HideAllActions();
