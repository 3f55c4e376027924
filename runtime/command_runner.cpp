// Command runner (output and errors captured through one pipe), srun's
// pattern expansion, ComposeMessage and IsFileType.
#include "runtime/command_runner.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "runtime/run_program.h"


namespace {

// Each ComposeMessage call frees the previous vector and builds a new one. It is null until the
// first call, and MessageLines hands it out without giving up ownership.
StringVector* messageLines = nullptr;

// Splits the output read so far into texts of at most 1023 characters, each
// ending at a newline where there is one.
void take_lines(std::string& pending, StringVector* out, bool at_end)
{
    // Traced: pending "ab\ncd" gives "ab\n" and keeps "cd" until at_end flushes it. 2000
    // characters with no newline give one 1023-character piece and wait for more. A newline at
    // index 1022 still fits, making a piece of exactly 1023.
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

// *out is created before any check, so the caller frees it on every path. The output callback
// feeds pending as data arrives, and the final take_lines flushes a last line that has no newline.
int RunArgv(const char* const* argv, StringVector** out, const RunAs* as)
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
    std::string pending;
    RunOptions options;
    options.run_as = as;
    options.output = [&](const char* data, size_t length) {
        pending.append(data, length);
        take_lines(pending, *out, false);
    };
    RunResult result = RunProgram(argv, options);
    take_lines(pending, *out, true);
    // Only a failed start or exec composes the message; a program that ran and failed returns -1
    // and leaves MessageLines as it was.
    if (result.end == RunEnd::NotStarted || result.end == RunEnd::NotExecuted) {
        ComposeMessage("Could not execute %s", line.c_str());
        return -1;
    }
    return result.succeeded() ? 0 : -1;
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
        // Words split at blanks, tabs and newlines, with no quoting. An empty or all-blank command
        // gives an argv holding only the null, which RunArgv refuses with its message.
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
        // Only "%s" takes an argument; any other pair consumes none, so the output pointer must
        // follow exactly as many texts as the pattern has "%s" pairs. Example: "/bin/ls -l %s"
        // with "a b" gives three arguments, the last being "a b".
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
    // total counts each word plus one separator, one more than the joined line, so this limit
    // equals COMMAND_MAX on the joined text: words "a" and "bc" give total 5 and the line "a bc"
    // of length 4.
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
    // Each newline ends a line and keeps it. The last line is always ended after the loop, so
    // "a\n" gives "a\n" followed by a line holding only "\n".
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
            // A partly built line is ended first, so the vector's lines start on lines of their
            // own; when the line is empty, nothing is added here.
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
    // lstat, so a final symbolic link counts as "link". Only a missing or unreadable path composes
    // the not-found message; a wrong type returns -1 silently.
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
    // Passing -1 leaves the effective id unchanged. setreuid fails, giving -1, where the process
    // may not set its real id to 0.
    return setreuid(0, (uid_t)-1) == 0 ? 0 : -1;
}
