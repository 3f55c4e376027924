// Services of the data model that the engine calls and that other modules
// provide: the printer-screen refresh and the validated host of the printer
// forms.
#pragma once

struct HostRecord;

// Pumps the server's events and redraws what changed; returns 0.
int refreshPrinterScreen(int unused);
// Keeps the host that "valid_printer_host()" resolved (owned from then on).
void setValidatedHost(HostRecord* host);
