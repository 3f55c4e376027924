// Services of the data model and the runtime that the engine calls and that
// other modules provide: the printer-screen refresh, the validated host of the
// printer forms and the descriptions of desc.file.
#pragma once

struct HostRecord;

// Pumps the server's events and redraws what changed; returns 0.
int refreshPrinterScreen(int unused);
// Keeps the host that "valid_printer_host()" resolved (owned from then on).
void setValidatedHost(HostRecord* host);
// Loads the name/description pairs of desc.file.
void ReadDescFile();
// The description of that file name, taken out of the pairs (the caller
// frees it), or null.
char* RemoveDescEntry(const char* file_name);
