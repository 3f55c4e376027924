// Page actions of the display-mode layer for test programs that link the
// engine without a front end: nothing is drawn and no input is waited for.
#include "runtime/display.h"

void DisableAcceptAction() {}
void EnableAcceptAction() {}
void EnableAddPrinterKey() {}
void EnableRefreshPrinterKey() {}
void EnableRemovePrinterKey() {}
void HideAcceptAction() {}
void HideApplyAction() {}
void HideCancelAction() {}
void HideDoneAction() {}
void ShowCancelAction() {}
void ShowDoneAction() {}
void WaitPageInput() {}
void WaitPrinterListInput() {}
void NotifyPrinterWindows(NodePtr*, PrinterWindowEvent) {}
void SchedulePollServer() {}
void ShowContacting() {}
void CloseContacting() {}
