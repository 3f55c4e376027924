// The process state root's filter script starts with, whatever the caller
// left: a file mask no looser than the caller's and never looser than 022,
// root's resource limits, and every signal at its default and unblocked.
#pragma once

namespace printpath {

// The caller's file mask with 022 added (000 becomes 022, 077 stays).
void TightenFileMask();
// Sets root's limits; false (errno) when a needed one cannot be had.
bool SetRootLimits();
// Every signal's disposition back to the default, and none blocked.
void ResetSignals();

}  // namespace printpath
