// Signals of the main program. The handlers only record the signal; the exit
// routine runs outside them, at the next check (a blocking wait of the
// program returns to check, and so does RestoreSignalMask).
#pragma once

#include <cstddef>
#include <sys/types.h>

void InstallSignalHandlers();
void SetChildSignalAction();
void DefaultChildSignal();
void KeepSignalAction(int signal);

// Ends the program for signal: the exit text for the terminating signals,
// then ProgramExit(signal).
[[noreturn]] void SignalExit(int signal);

// When a handled signal has been recorded, ends the program for it; else
// returns.
void CheckPendingSignal();
// The recorded signal, 0 when none.
int PendingSignal();
// Readable once a signal has been recorded: for select and poll loops.
int SignalWakeFd();

// Blocks the handled signals around one piece of work; pairs nest, and the
// outermost restore brings back the mask from before the first block.
void BlockSignals();
void RestoreSignalMask();

// read() on fd that ends the program when a handled signal arrives while
// it waits. The result of read otherwise.
ssize_t SignalAwareRead(int fd, void* buffer, size_t n);
