// RunProgram: the child's set-up and exec with an exec report over a
// close-on-exec pipe, the output pipe, the wait with or without a time
// limit, and the detached start through an intermediate child.
#include "runtime/run_program.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kExecFailed = 127;
constexpr std::chrono::seconds kStopGrace{2};
constexpr std::chrono::milliseconds kWaitStep{50};

// A pipe whose ends are closed on exec, and by the destructor.
class Pipe {
public:
    Pipe() = default;
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe()
    {
        close_read();
        close_write();
    }

    bool open()
    {
        if (pipe2(ends_, O_CLOEXEC) == 0)
            return true;
        ends_[0] = ends_[1] = -1;
        return false;
    }
    int read_end() const { return ends_[0]; }
    int write_end() const { return ends_[1]; }
    void close_read() { close_end(0); }
    void close_write() { close_end(1); }

private:
    void close_end(int i)
    {
        if (ends_[i] >= 0)
            close(ends_[i]);
        ends_[i] = -1;
    }

    int ends_[2] = {-1, -1};
};

// SIGCHLD has its default action while this lives, then the caller's again.
class ChildSignalDefault {
public:
    ChildSignalDefault()
    {
        struct sigaction childDefault {};
        childDefault.sa_handler = SIG_DFL;
        sigemptyset(&childDefault.sa_mask);
        sigaction(SIGCHLD, &childDefault, &saved_);
    }
    ChildSignalDefault(const ChildSignalDefault&) = delete;
    ChildSignalDefault& operator=(const ChildSignalDefault&) = delete;
    ~ChildSignalDefault() { sigaction(SIGCHLD, &saved_, nullptr); }

private:
    struct sigaction saved_ {};
};

// The end of the time limit; none without one.
class Deadline {
public:
    explicit Deadline(int seconds)
        : set_(seconds > 0), at_(Clock::now() + std::chrono::seconds(seconds))
    {
    }
    bool passed() const { return set_ && Clock::now() >= at_; }
    // Milliseconds left for poll: -1 without a deadline, 0 once it passed.
    int poll_wait() const
    {
        if (!set_)
            return -1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at_ - Clock::now());
        return left.count() > 0 ? int(left.count()) : 0;
    }
    bool set() const { return set_; }

private:
    bool set_;
    Clock::time_point at_;
};

// In the child (only calls safe after a fork): the program's signal state
// and descriptors, then the exec; when that fails, its errno goes to the
// report pipe.
[[noreturn]] void exec_child(const char* const* argv, const RunOptions& options, int output,
                             int report)
{
    signal(SIGPIPE, SIG_DFL);
    signal(SIGCHLD, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (output >= 0 || options.null_input) {
        int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (in >= 0)
            dup2(in, STDIN_FILENO);
    }
    if (output >= 0) {
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
    }
    if (options.environment != nullptr)
        environ = const_cast<char**>(options.environment);
    const RunAs* as = options.run_as;
    bool user = as == nullptr ||
                (setgroups(as->groups.size(), as->groups.data()) == 0 &&
                 setresgid(as->gid, as->gid, as->gid) == 0 && setresuid(as->uid, as->uid, as->uid) == 0);
    char* const* args = const_cast<char* const*>(argv);
    if (user && options.search_path)
        execvp(argv[0], args);
    else if (user)
        execv(argv[0], args);
    int e = errno;
    ssize_t ignored = write(report, &e, sizeof e);
    (void)ignored;
    _exit(kExecFailed);
}

// What the child wrote on the report pipe: 0 when the pipe closed without a
// word (the program was executed).
int read_report(int fd)
{
    int reported = 0;
    ssize_t got;
    do
        got = read(fd, &reported, sizeof reported);
    while (got < 0 && errno == EINTR);
    return got == (ssize_t)sizeof reported ? reported : 0;
}

// Hands the output to the sink until it ends; false when the deadline came
// first.
bool pass_output(int fd, const RunOptions& options, const Deadline& deadline)
{
    char buffer[4096];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        int n = poll(&ready, 1, deadline.poll_wait());
        if (n == 0)
            return false;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return true;
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0)
            options.output(buffer, size_t(got));
        else if (got == 0 || errno != EINTR)
            return true;
    }
}

void wait_blocking(pid_t pid, int* status)
{
    while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

// Stops the child: SIGTERM, and SIGKILL when it has not ended after the
// grace time.
void stop_child(pid_t pid)
{
    kill(pid, SIGTERM);
    auto grace = Clock::now() + kStopGrace;
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            return;
        if (Clock::now() >= grace)
            break;
        std::this_thread::sleep_for(kWaitStep);
    }
    kill(pid, SIGKILL);
    wait_blocking(pid, &status);
}

// Waits for the child's end until the deadline; false when it passed first
// (the child is then stopped) or the child cannot be waited for.
bool wait_child(pid_t pid, const Deadline& deadline, int* status)
{
    if (!deadline.set()) {
        while (waitpid(pid, status, 0) < 0)
            if (errno != EINTR)
                return false;
        return true;
    }
    for (;;) {
        pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
        if (deadline.passed())
            break;
        std::this_thread::sleep_for(kWaitStep);
    }
    stop_child(pid);
    return false;
}

RunResult run_waited(const char* const* argv, const RunOptions& options)
{
    RunResult result;
    Pipe report, output;
    if (!report.open() || (options.output && !output.open())) {
        result.error = errno;
        return result;
    }
    ChildSignalDefault childDefault;
    pid_t pid = fork();
    if (pid < 0) {
        result.error = errno;
        return result;
    }
    if (pid == 0)
        exec_child(argv, options, output.write_end(), report.write_end());
    report.close_write();
    output.close_write();
    Deadline deadline(options.time_limit);
    int status = 0;
    if (int reported = read_report(report.read_end())) {
        wait_blocking(pid, &status);
        result.end = RunEnd::NotExecuted;
        result.error = reported;
        return result;
    }
    if (options.output && !pass_output(output.read_end(), options, deadline)) {
        stop_child(pid);
        result.end = RunEnd::Stopped;
        return result;
    }
    output.close_read();
    if (!wait_child(pid, deadline, &status)) {
        result.end = RunEnd::Stopped;
        return result;
    }
    result.end = WIFEXITED(status) ? RunEnd::Exited : RunEnd::Signalled;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
    return result;
}

RunResult start_detached(const char* const* argv, const RunOptions& options)
{
    RunResult result;
    Pipe report;
    if (!report.open()) {
        result.error = errno;
        return result;
    }
    ChildSignalDefault childDefault;
    pid_t middle = fork();
    if (middle < 0) {
        result.error = errno;
        return result;
    }
    if (middle == 0) {
        pid_t child = fork();
        if (child == 0)
            exec_child(argv, options, -1, report.write_end());
        if (child < 0) {
            int e = -errno;  // negative: the fork failed, not the exec
            ssize_t ignored = write(report.write_end(), &e, sizeof e);
            (void)ignored;
        }
        _exit(child < 0 ? 1 : 0);
    }
    report.close_write();
    int status = 0;
    wait_blocking(middle, &status);
    int reported = read_report(report.read_end());
    if (reported < 0) {
        result.error = -reported;
        return result;
    }
    result.end = reported > 0 ? RunEnd::NotExecuted : RunEnd::Detached;
    result.error = reported;
    return result;
}

// A user to run as has ids of its own: -1, which the id calls take for
// "unchanged", would leave the child root.
bool run_as_valid(const RunAs* as)
{
    if (as == nullptr)
        return true;
    if (as->uid == (uid_t)-1 || as->gid == (gid_t)-1)
        return false;
    for (gid_t g : as->groups)
        if (g == (gid_t)-1)
            return false;
    return true;
}

}  // namespace

RunResult RunProgram(const char* const* argv, const RunOptions& options)
{
    if (argv == nullptr || argv[0] == nullptr || !run_as_valid(options.run_as)) {
        RunResult result;
        result.error = EINVAL;
        return result;
    }
    if (!options.output)
        std::fflush(nullptr);
    return options.detach ? start_detached(argv, options) : run_waited(argv, options);
}
