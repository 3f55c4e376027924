// The display-mode layer: every user-interface operation of the shared code
// goes through it to the X front end, the character front end or standard
// error. The mode state lives in the runtime library; the operations are
// compiled into each build of the main program (the character build without
// its X branch).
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

// ---- state (runtime library) -----------------------------------------------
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

// ---- operations (main program) ---------------------------------------------
void DetectDisplayMode(int argc, char** argv);
void SetUpInterface(int argc, char** argv);
void RunMainLoop();
void CleanupInterface();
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
void DispatchPrinterWindowEvent(NodePtr* printer, PrinterWindowEvent event);
void PumpXEvents();
void WaitPageInput();
void WaitPrinterListInput();
void ExitDisplayHook();
void ShowNode(NodePtr* node);
void ShowNodeOnStderr(NodePtr* node);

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
