// Rewriting a system file safely: under an advisory lock on the file, the
// new contents go to a temporary file in the same directory, which takes
// the old file's mode and owner and is then renamed over it. A failure
// leaves the old file whole.
#pragma once

#include <functional>
#include <string>

// Locks path (creating it empty, mode 0644, when absent), reads it, and asks
// change for the new contents: change(old contents, existed before) fills
// out and answers true to write it, false to leave the file alone (a file
// created here is then removed again). 0 after a write or a refusal that
// left the file alone; -1 when the file could not be locked, read or
// replaced (errno tells why).
int ReplaceFileLocked(const std::string& path,
                      const std::function<bool(const std::string& old, bool existed,
                                               std::string& out)>& change,
                      bool* changed = nullptr);
