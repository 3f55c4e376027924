// Pipelined probing: up to Max_connections probes in flight, started in
// bursts, over one event loop whose sources are the SNMP library and the NPA
// client. The loop waits with poll, so no descriptor number is too large.
#pragma once

#include "discovery/identify.h"

// Computes the bound, starts the probes and runs until every address has
// been probed and no probe is outstanding. A large bound is started in five
// bursts, burst_ms apart (at most a second; less when a probe's whole
// time-out is short, so that the bursts never outpace the steady rate).
// 0, or -1 (with a message on standard error) when no probe can be run: a
// bound of zero or less, or starts that keep failing while nothing is in
// flight.
int probe_all(int ceiling, long burst_ms = 1000);
// The burst spacing for an SNMP time-out and retry count: a fifth of a
// silent probe's life, at most a second.
long burst_interval_ms(long timeout_us, int retries);

// One step of the event loop; a caller's wait that is not 0 bounds it.
void qv_select(long seconds, long microseconds);
// Runs the loop for at most the given seconds, leaving when nothing is
// outstanding.
void probe_select(int seconds);
void probe_select_ms(long ms);

// The number of probes allowed in flight for a ceiling: the descriptors that
// can be opened (up to the ceiling) less 4.
int compute_max_connections(int ceiling);

// For tests and the benchmark.
int probes_outstanding();
int max_connections();
// The routine that starts a probe (start_probe; null restores it).
using ProbeStarter = ProbeStart (*)(const char* address);
void set_probe_starter(ProbeStarter start);
