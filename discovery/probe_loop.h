// Pipelined probing: up to Max_connections probes in flight, all started at
// once and each replaced as it ends, over one event loop whose sources are
// the SNMP library and the NPA client. The loop waits with poll, so no
// descriptor number is too large.
#pragma once

#include "discovery/identify.h"

// Computes the bound, starts as many probes as it allows at once and runs
// until every address has been probed and no probe is outstanding. 0, or
// -1 (with a message on standard error) when no probe can be run: a bound
// of zero or less, or starts that keep failing while nothing is in flight.
int probe_all(int ceiling);

// One step of the event loop; a caller's wait that is not 0 bounds it.
void qv_select(long seconds, long microseconds);

// The number of probes allowed in flight for a ceiling: the descriptors that
// can be opened (up to the ceiling) less 4.
int compute_max_connections(int ceiling);

// For tests and the benchmark.
int probes_outstanding();
int max_connections();
// The routine that starts a probe (start_probe; null restores it).
using ProbeStarter = ProbeStart (*)(const char* address);
void set_probe_starter(ProbeStarter start);
