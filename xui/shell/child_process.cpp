// start_program: a detached start through the runtime's program runner;
// set_close_on_exec.
#include "xui/shell/child_process.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

#include "runtime/run_program.h"

// Reads the descriptor flags first so that adding FD_CLOEXEC keeps any other flag already set; a
// failing fcntl gives -1 with errno as fcntl left it.
int set_close_on_exec(int fd)
{
    int flags = fcntl(fd, F_GETFD);
    if (flags < 0)
        return -1;
    return fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0 ? -1 : 0;
}

StartResult start_program(const std::vector<std::string>& argv)
{
    // An empty vector has no program name, so nothing is run: errno is EINVAL and the result is
    // NoChild.
    if (argv.empty()) {
        errno = EINVAL;
        return StartResult::NoChild;
    }
    // The array points into the strings of argv, so argv must live until RunProgram returns; the
    // closing null pointer ends the list.
    std::vector<const char*> args;
    for (const std::string& a : argv)
        args.push_back(a.c_str());
    args.push_back(nullptr);
    RunOptions options;
    options.detach = true;
    RunResult run = RunProgram(args.data(), options);
    switch (run.end) {
    case RunEnd::NotStarted:
        std::fputs("Could not fork a child process.\n", stderr);
        errno = run.error;
        return StartResult::NoChild;
    case RunEnd::NotExecuted:
        errno = run.error;
        return StartResult::NotExecuted;
    // Any other end of the run counts as a started program.
    default:
        return StartResult::Started;
    }
}
