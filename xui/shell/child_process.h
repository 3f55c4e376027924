// Starting another program from the X front end without waiting for it:
// a detached start of an argument vector (never a shell) by the runtime's
// program runner, so no child is left unreaped whatever the SIGCHLD
// disposition. The X connection and the client socket are close-on-exec,
// so the started program holds neither.
#pragma once

#include <string>
#include <vector>

enum class StartResult {
    NotExecuted = -2,  // the program could not be executed (errno from the child's report)
    NoChild = -1,      // no child could be made ("Could not fork a child process.\n" on
                       // standard error for a failed fork)
    Started = 0,       // the program runs
};
StartResult start_program(const std::vector<std::string>& argv);
// Marks a descriptor close-on-exec; 0 or -1.
int set_close_on_exec(int fd);
