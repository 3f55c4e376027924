// The list and change commands of print servers and printers (lsvntprt and
// chvntprt in command mode): the listers with their status exchange and tag
// printouts, and the setting of print-server tags by name with the resets
// they need.
#pragma once

#include <cstdint>

#include "runtime/outside_text.h"

struct PrinterNode;
struct TagValue;

// ---- list ------------------------------------------------------------------------
int listPrintServers();
int listLong();
int listShort();
int listVerbose();
int listIp();
int listFile();
int listPrinters();
void listStatusCallback(void* reply, intptr_t number);
void printTagValuesCallback(void* reply, intptr_t number);
// With no printer: message 661 and -1; else 0.
int checkHostsGiven(int count);
void setColonOutput(unsigned char colon);
unsigned char colonOutput();

// Seconds the listers wait for a printer's status report; a printer whose
// report has not come by then is listed as offline.
constexpr long kStatusWaitSeconds = 15;

// ---- change ------------------------------------------------------------------------
int changePrintServers();
int applyToShownPrinters();
// The number of tags given, -1 when one failed, -2 when none was given
// and no reset asked for (message 678).
int setPrinterTags(PrinterNode* printer);
// Checks the text against the wanted tag's type, access and range and
// stores it in its value of the list; false after the refusal's message,
// which names the print server by its host name as shown.
bool checkAndStoreTagValue(TagValue* values, const char* text, const ShownForm& host);
void tagValuesReplyCallback(void* reply, intptr_t number);
void setTagReplyCallback(void* reply, intptr_t number);
// Resets the print server and waits (bounded) for the answer to that
// reset, which is shown as resetAdapterCallback shows it.
void resetPrintServer(PrinterNode* printer);
