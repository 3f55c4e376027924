// Running a program by fork and exec of an argument vector, never through a
// shell: the one place the libraries make a child that executes a program
// (the command runner, the programs the menus and windows start, the
// print-server type lookup).
#pragma once

#include <cstddef>
#include <functional>
#include <sys/types.h>
#include <vector>

// The user a program runs as: real, effective and saved ids, its group,
// and only these supplementary groups.
struct RunAs {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

// How RunProgram runs a program. The child has the default signal actions
// and an empty signal mask; while the caller waits, SIGCHLD has its default
// action, so that the status is not lost where children are otherwise
// reaped by ignoring it.
struct RunOptions {
    // Set: the program's output and errors come through a pipe to this as
    // they arrive, and its input is /dev/null. Unset: it shares ours
    // (buffered output is flushed first).
    std::function<void(const char* data, size_t length)> output;
    bool null_input = false;                   // input from /dev/null also when sharing
    const char* const* environment = nullptr;  // null: ours
    bool search_path = false;                  // argv[0] without "/" is looked for on PATH
    // Seconds; past it the program is stopped (SIGTERM, SIGKILL 2 s later).
    // 0: no limit.
    int time_limit = 0;
    // The program runs on its own (through an intermediate child that ends
    // at once): nobody waits for it or has to reap it. Not with output.
    bool detach = false;
    // Set: the program runs as that user; a child that cannot take its ids
    // executes nothing (NotExecuted), and ids of -1 (which would leave the
    // child ours) start none (NotStarted, EINVAL).
    const RunAs* run_as = nullptr;
};

enum class RunEnd {
    NotStarted,   // no child could be made (error: why)
    NotExecuted,  // the child could not execute the program (error: why)
    Detached,     // the program runs on its own
    Exited,       // status: its exit status
    Signalled,    // status: the signal that ended it
    Stopped,      // stopped past the time limit, or it could not be waited for
};

struct RunResult {
    RunEnd end = RunEnd::NotStarted;
    int status = 0;
    int error = 0;  // errno of NotStarted and NotExecuted

    bool succeeded() const { return end == RunEnd::Exited && status == 0; }
};

// Runs argv (argv[0] the program's path, or its name with search_path) and,
// unless detached, waits for it to end.
RunResult RunProgram(const char* const* argv, const RunOptions& options = {});
