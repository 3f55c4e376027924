// The command runner: runs a program by fork and exec of an argument vector
// (never through a shell), standard error joined to standard output, and
// collects the output lines; composed multi-line texts; file-type test.
#pragma once

#include "runtime/run_program.h"
#include "runtime/string_vector.h"

// Longest command line accepted (program and arguments joined by blanks).
constexpr int COMMAND_MAX = 1018;

// Runs argv (argv[0] a full path); *out receives a new vector with the output
// lines (pieces of at most 1023 characters, newline kept) that the caller
// frees, also after a failure. 0 when the program ran and exited with 0;
// -1 when it could not be started or ended with another status or a signal.
// With as, the program runs as that user.
int RunArgv(const char* const* argv, StringVector** out, const RunAs* as = nullptr);

// The command text split at blanks into words, then RunArgv. A text longer
// than COMMAND_MAX is refused (-1, nothing runs).
int RunCommand(const char* command, StringVector** out);

// Builds a command from a pattern: the pattern is split at blanks into words
// first, then each "%s" is replaced by the next text, so a text never splits
// into several arguments and is never read by a shell. Other "%" pairs are
// dropped. The argument after the texts is the StringVector** output.
int srun(const char* pattern, ...);

// Composes the lines of a text into MessageLines ("%s", "%d", "%a" vector
// appended, "%m" vector moved in); see MessageLines().
void ComposeMessage(const char* pattern, ...);
StringVector* MessageLines();

// 0 when path exists (not following a final symbolic link) and has the type
// ("fifo", "character", "directory", "block", "regular", "link", "socket").
int IsFileType(const char* path, const char* type);

// Makes the real user id root, leaving the effective one (0 or -1).
int RaisePrivileges();
