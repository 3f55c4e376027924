// The validated host of the printer forms: the host record that the printer
// host check resolved last, kept until the next one replaces it, for the
// print-server type lookup and the port choice.
#pragma once

struct HostRecord;

// Keeps the host that "valid_printer_host()" resolved (owned from then on);
// the previous record is freed. A null host clears it.
void setValidatedHost(HostRecord* host);
// The kept host, or null when no printer host was checked yet.
HostRecord* validatedHost();
