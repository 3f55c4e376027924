// The process state root's filter script starts with, whatever the caller
// left: a file mask no looser than the caller's and never looser than 022,
// root's resource limits and supplementary groups, no interval timer
// running, and every signal at its default, unblocked and none pending.
#pragma once

namespace printpath {

// The caller's file mask with 022 added (000 becomes 022, 077 stays).
void TightenFileMask();
// Sets root's limits; false (errno) when a needed one cannot be had.
bool SetRootLimits();
// Root's supplementary groups in place of the caller's; false (errno).
bool TakeRootGroups();
// Stops the caller's interval timers (real, virtual, profiling), which
// outlive exec.
void ClearTimers();
// Every signal's disposition back to the default, none blocked, and any
// the caller left pending dropped.
void ResetSignals();

}  // namespace printpath
