// Safe rewriting of the files the print-system code keeps (printcap files,
// virtual device and queue definition files): the new content goes to a
// temporary file in the same directory, which is renamed over the old one
// under an exclusive advisory lock, so a crash or a concurrent writer never
// leaves a half-written or mixed file. Also the system paths of the spooler
// code, which tests may move under a private root.
#pragma once

#include <functional>
#include <string>

// How a rewrite ended.
enum RewriteResult : int {
    REWRITE_DONE = 0,
    REWRITE_DECLINED = 1,   // the edit left the file alone
    REWRITE_NO_FILE = -1,   // the file could not be opened or locked
    REWRITE_NO_WRITE = -2,  // the temporary file could not be written or renamed
    REWRITE_NO_MODE = -3,   // mode or owner of the new file could not be set
};

// Locks path (created empty with mode 0644 when create is set and it is
// missing), hands its content to edit, and when edit returns true puts the
// edited content in place. mode >= 0 sets the new file's mode, else the old
// mode is kept; the owner is always kept. A symbolic link is followed, so
// the file it names is replaced and the link stays.
RewriteResult rewriteFileLocked(const std::string& path,
                                const std::function<bool(std::string&)>& edit, int mode,
                                bool create);

// Reads a whole file; false when it cannot be read.
bool readWholeFile(const std::string& path, std::string& content);

// System paths: the spooler code builds every host path through this, so a
// test can put the whole tree under a private root ("" on a host).
void setSpoolerRootForTest(const char* root);
std::string hostPath(const std::string& path);
