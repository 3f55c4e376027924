// The one exit routine of the main program and the exiting byte. The parts
// of the exit that belong to the front ends, the server link and the memory
// clean-up are hooks that the main program's start-up installs.
#pragma once

struct ExitHooks {
    void (*cleanup_interface)();  // restores the terminal, ends X
    void (*unregister)();         // unregisters from the server when registered
    int (*memory_set_up)();       // true while the lists and the main menu tree stand
    void (*free_all_memory)();    // debug clean-up
};

void SetExitHooks(const ExitHooks& hooks);

[[noreturn]] void ProgramExit(int status);
void SetExiting();
int IsExiting();

