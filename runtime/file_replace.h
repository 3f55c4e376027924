// Rewriting a system file safely: under an advisory lock on the file, the
// new contents go to a temporary file in the same directory, which takes
// the old file's owner and mode (or a mode given) and is then renamed over
// it. A failure or a crash leaves the old file whole.
#pragma once

#include <functional>
#include <string>

// change(old contents, existed before, out) fills out and answers true to
// write it, false to leave the file alone.
using ReplaceChange =
    std::function<bool(const std::string& old, bool existed, std::string& out)>;

// How the rewrite works on the file.
struct ReplaceOptions {
    bool create = true;       // a missing file is created empty (mode 0644) first
    int mode = -1;            // the new file's mode; -1 keeps the old file's
    bool followLink = false;  // a symbolic link: replace the file it names, keep the link
};

// How a rewrite ended.
enum ReplaceResult : int {
    REPLACE_DONE = 0,
    REPLACE_DECLINED = 1,   // change left the file alone
    REPLACE_NO_FILE = -1,   // the file could not be opened, locked or read
    REPLACE_NO_WRITE = -2,  // the temporary file could not be written or renamed
    REPLACE_NO_MODE = -3,   // owner or mode of the new file could not be set
};

// Locks path (see options), reads it and asks change for the new contents.
// A file that this call created is removed again when nothing is written.
// On failure errno tells why.
ReplaceResult ReplaceFile(const std::string& path, const ReplaceChange& change,
                          const ReplaceOptions& options);

// ReplaceFile with the default options: 0 after a write or a refusal that
// left the file alone (changed tells which); -1 when the file could not be
// locked, read or replaced.
int ReplaceFileLocked(const std::string& path, const ReplaceChange& change,
                      bool* changed = nullptr);
