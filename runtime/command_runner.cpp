// Command runner (fork and exec, output captured through one pipe), srun's
// pattern expansion, ComposeMessage and IsFileType.
#include "runtime/command_runner.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>


namespace {

StringVector* messageLines = nullptr;

// Splits the output read so far into texts of at most 1023 characters, each
// ending at a newline where there is one.
void take_lines(std::string& pending, StringVector* out, bool at_end)
{
    for (;;) {
        size_t nl = pending.find('\n');
        size_t len;
        if (nl != std::string::npos && nl < 1023)
            len = nl + 1;
        else if (pending.size() >= 1023)
            len = 1023;
        else if (at_end && !pending.empty())
            len = pending.size();
        else
            return;
        StringVectorAdd(out, pending.substr(0, len).c_str());
        pending.erase(0, len);
    }
}

std::string joined(const char* const* argv)
{
    std::string s;
    for (int i = 0; argv[i] != nullptr; i++) {
        if (i)
            s += ' ';
        s += argv[i];
    }
    return s;
}

}  // namespace

int RunArgv(const char* const* argv, StringVector** out)
{
    StringVectorCreate(out);
    if (argv == nullptr || argv[0] == nullptr) {
        ComposeMessage("Could not execute %s", "");
        return -1;
    }
    std::string line = joined(argv);
    if (line.size() > (size_t)COMMAND_MAX) {
        ComposeMessage("Could not execute %s", line.c_str());
        return -1;
    }
    int data[2], report[2];
    if (pipe2(data, O_CLOEXEC) != 0)
        goto failed;
    if (pipe2(report, O_CLOEXEC) != 0) {
        close(data[0]);
        close(data[1]);
        goto failed;
    }
    {
        // While SIGCHLD is ignored (the full manager) the system reaps the
        // child itself and its status is lost: the default action holds
        // until the child has been waited for.
        struct sigaction childDefault = {}, childSaved;
        childDefault.sa_handler = SIG_DFL;
        sigemptyset(&childDefault.sa_mask);
        sigaction(SIGCHLD, &childDefault, &childSaved);
        pid_t pid = fork();
        if (pid < 0) {
            sigaction(SIGCHLD, &childSaved, nullptr);
            close(data[0]);
            close(data[1]);
            close(report[0]);
            close(report[1]);
            goto failed;
        }
        if (pid == 0) {
            // The child: the program's default signal actions, output and
            // errors into the pipe, standard input from /dev/null.
            signal(SIGPIPE, SIG_DFL);
            signal(SIGCHLD, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            int in = open("/dev/null", O_RDONLY);
            if (in >= 0)
                dup2(in, 0);
            dup2(data[1], 1);
            dup2(data[1], 2);
            execv(argv[0], const_cast<char* const*>(argv));
            int e = errno;
            (void)!write(report[1], &e, sizeof e);
            _exit(127);
        }
        close(data[1]);
        close(report[1]);
        std::string pending;
        char buf[4096];
        for (;;) {
            ssize_t n = read(data[0], buf, sizeof buf);
            if (n > 0) {
                pending.append(buf, (size_t)n);
                take_lines(pending, *out, false);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
        take_lines(pending, *out, true);
        close(data[0]);
        int exec_errno = 0;
        ssize_t got;
        do
            got = read(report[0], &exec_errno, sizeof exec_errno);
        while (got < 0 && errno == EINTR);
        close(report[0]);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        sigaction(SIGCHLD, &childSaved, nullptr);
        if (got == (ssize_t)sizeof exec_errno) {
            ComposeMessage("Could not execute %s", line.c_str());
            return -1;
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
    }
failed:
    ComposeMessage("Could not execute %s", line.c_str());
    return -1;
}

int RunCommand(const char* command, StringVector** out)
{
    if (command == nullptr || std::strlen(command) > (size_t)COMMAND_MAX) {
        StringVectorCreate(out);
        ComposeMessage("Could not execute %s", command ? command : "");
        return -1;
    }
    std::vector<std::string> words;
    std::string word;
    for (const char* p = command;; p++) {
        if (*p == '\0' || *p == ' ' || *p == '\t' || *p == '\n') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (*p == '\0')
                break;
        } else {
            word += *p;
        }
    }
    std::vector<const char*> argv;
    for (auto& w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);
    return RunArgv(argv.data(), out);
}

int srun(const char* pattern, ...)
{
    va_list ap;
    va_start(ap, pattern);
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    size_t total = 0;
    for (const char* p = pattern ? pattern : ""; *p; p++) {
        if (*p == ' ' || *p == '\t') {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
            continue;
        }
        in_word = true;
        if (*p != '%') {
            word += *p;
            continue;
        }
        if (p[1] == '\0')
            break;  // a final "%" is dropped
        if (p[1] == 's') {
            const char* text = va_arg(ap, const char*);
            word += text ? text : "";
        }
        p++;
    }
    if (in_word)
        words.push_back(word);
    // A word left empty (an empty text, a dropped pair) is no argument, as
    // it was none to the shell.
    for (size_t i = words.size(); i-- > 0;)
        if (words[i].empty())
            words.erase(words.begin() + (long)i);
    StringVector** out = va_arg(ap, StringVector**);
    va_end(ap);

    std::vector<const char*> argv;
    for (auto& w : words) {
        argv.push_back(w.c_str());
        total += w.size() + 1;
    }
    argv.push_back(nullptr);
    if (total > (size_t)COMMAND_MAX + 1) {
        StringVectorCreate(out);
        std::string line = joined(argv.data());
        ComposeMessage("Could not execute %s", line.c_str());
        return -1;
    }
    return RunArgv(argv.data(), out);
}

StringVector* MessageLines()
{
    return messageLines;
}

void ComposeMessage(const char* pattern, ...)
{
    StringVectorFree(&messageLines);
    StringVectorCreate(&messageLines);
    va_list ap;
    va_start(ap, pattern);
    std::string line;
    auto end_line = [&]() {
        line += '\n';
        StringVectorAdd(messageLines, line.c_str());
        line.clear();
    };
    for (const char* p = pattern ? pattern : ""; *p; p++) {
        if (*p == '\n') {
            end_line();
            continue;
        }
        if (*p != '%') {
            line += *p;
            continue;
        }
        char c = p[1];
        if (c == '\0')
            break;
        p++;
        if (c == 'd') {
            line += std::to_string(va_arg(ap, int));
        } else if (c == 's') {
            const char* s = va_arg(ap, const char*);
            line += s ? s : "";
        } else if (c == 'a') {
            if (!line.empty())
                end_line();
            StringVectorAppend(messageLines, va_arg(ap, StringVector*));
        } else if (c == 'm') {
            if (!line.empty())
                end_line();
            StringVectorMove(messageLines, va_arg(ap, StringVector**));
        }
    }
    va_end(ap);
    end_line();
}

int IsFileType(const char* path, const char* type)
{
    struct stat st;
    if (path == nullptr || lstat(path, &st) != 0) {
        ComposeMessage("\n%s : File not found", path ? path : "");
        return -1;
    }
    const char* name = "unknown";
    if (S_ISFIFO(st.st_mode))
        name = "fifo";
    else if (S_ISCHR(st.st_mode))
        name = "character";
    else if (S_ISDIR(st.st_mode))
        name = "directory";
    else if (S_ISBLK(st.st_mode))
        name = "block";
    else if (S_ISREG(st.st_mode))
        name = "regular";
    else if (S_ISLNK(st.st_mode))
        name = "link";
    else if (S_ISSOCK(st.st_mode))
        name = "socket";
    return type != nullptr && std::strcmp(name, type) == 0 ? 0 : -1;
}

int RaisePrivileges()
{
    return setreuid(0, (uid_t)-1) == 0 ? 0 : -1;
}
