// start_program: a double fork with an exec report over a close-on-exec
// pipe; set_close_on_exec.
#include "xui/shell/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In the grandchild: exec, or report errno on the pipe and _exit.
[[noreturn]] void exec_or_report(const std::vector<std::string>& argv, int report)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGCHLD, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(args[0], args.data());
    int e = errno;
    ssize_t ignored = write(report, &e, sizeof e);
    (void)ignored;
    _exit(127);
}

}  // namespace

int set_close_on_exec(int fd)
{
    int flags = fcntl(fd, F_GETFD);
    if (flags < 0)
        return -1;
    return fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0 ? -1 : 0;
}

StartResult start_program(const std::vector<std::string>& argv)
{
    if (argv.empty()) {
        errno = EINVAL;
        return StartResult::NoChild;
    }
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return StartResult::NoChild;
    std::fflush(nullptr);
    pid_t middle = fork();
    if (middle < 0) {
        close(report[0]);
        close(report[1]);
        std::fputs("Could not fork a child process.\n", stderr);
        return StartResult::NoChild;
    }
    if (middle == 0) {
        close(report[0]);
        pid_t child = fork();
        if (child == 0)
            exec_or_report(argv, report[1]);
        if (child < 0) {
            int e = -errno;  // negative: the fork failed, not the exec
            ssize_t ignored = write(report[1], &e, sizeof e);
            (void)ignored;
        }
        _exit(child < 0 ? 1 : 0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int failure = 0;
    ssize_t got;
    do
        got = read(report[0], &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == (ssize_t)sizeof failure) {
        if (failure < 0)
            std::fputs("Could not fork a child process.\n", stderr);
        errno = failure < 0 ? -failure : failure;
        return failure < 0 ? StartResult::NoChild : StartResult::NotExecuted;
    }
    return StartResult::Started;
}
