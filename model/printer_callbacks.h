// The request callbacks of the printer lists: every reply about a printer
// (entries, status and panel reports, errors), the steps of a removal, the
// panel lock, the resets and the print-server type query, with the small
// flags that the waiting code polls.
#pragma once

#include <cstdint>

#include "client/qvapi.h"
#include "model/nodes.h"

// Sends that a printer's request gets again after time-outs before it is
// given up (message 400).
constexpr int kTimeoutRetries = 2;

// The callback of every printer request (add, entry, refresh, status and
// panel registration, press button); user data is the printer number.
void qvCallback(void* reply, intptr_t number);
// The error reply of a printer request (reply is a ReturnInfo of QV_ERROR).
void qvErrors(void* reply, intptr_t number);
void checkSuccessCallback(void* reply, intptr_t number);
void lockPanelCallback(void* reply, intptr_t number);
void resetPrinterCallback(void* reply, intptr_t number);
void resetAdapterCallback(void* reply, intptr_t number);
void adapterTypeCallback(void* reply, intptr_t number);

void updatePrinterPanel(PrinterNode* printer, const CurrentPanel* panel);
void updatePrinterStatus(PrinterNode* printer, const StatusReport* report);
void pressPanelButton(PrinterNode* printer, int button);

// The reply-arrived byte of the settings pages and the type query.
void setReplyArrived(unsigned char arrived);
unsigned char replyArrived();
// The request-answered byte that replies set and the list and change
// commands wait on.
void setRequestDone(unsigned char done);
unsigned char requestDone();
// The print-server type found by the query (-1 while waiting).
void setAdapterType(int type);
int adapterType();
// The printer record the type query asks about (owned from then on; the
// previous one is freed).
void setQueriedPrinter(PrinterNode* printer);
PrinterNode* queriedPrinter();

// The row of a printer in any printer list (all, pending, removed), or null.
NodePtr* printer_row(const PrinterNode* printer);
