// The suite's own state directory /var/lib/corvane (root's, written by root
// alone) and the locks that guard root's changes: 0600 files of root's in
// it, which no other user can open and so none can hold. A wait for one is
// bounded and says which process holds it.
#pragma once

#include <string>

constexpr const char* STATE_DIR = "/var/lib/corvane";
// The lock of the device and queue store, held while a command changes it.
constexpr const char* STORE_LOCK = "store.lock";
// The lock of every rewrite of a file (runtime/file_replace.h).
constexpr const char* REWRITE_LOCK = "rewrite.lock";
// A command that finds a lock held says so after this many seconds and
// gives up after LOCK_WAIT_SECONDS (its holder is another command of the
// suite, which is bounded by the spooler commands it runs).
constexpr int LOCK_NOTICE_SECONDS = 2;
constexpr int LOCK_WAIT_SECONDS = 300;

// The state directory; tests move it (null: back to STATE_DIR).
std::string StateDirectory();
void SetStateDirectoryForTest(const char* dir);

// Opens the state directory, made (mode 0755) when missing and create is
// set: a directory reached without following a link, owned by root (or by
// the running user, when that is not root) and writable by its owner
// alone. -1 with errno otherwise (EPERM: another owner or writable by
// others).
int OpenStateDirectory(bool create);
// A directory of the state directory under the same rule, made with mode
// (0700 for what is root's alone) when missing and create is set; root
// takes what it finds there back to that mode where it is more open.
int OpenStateSubdirectory(const char* name, bool create, int mode = 0755);

// True once root could not take a lock in this process (after the lock's
// message): what was to be done under it was not, and no further message
// about it is due.
bool RootLockFailed();

// Holds the lock file <state directory>/<name> while it lives. Root always
// takes it, or fails after a message (the lock cannot be made, or another
// command still holds it after waitSeconds). A user other than root who
// may not open it goes on without: what such a user may change is not
// root's. Nested locks of one name in a process take it once.
class RootLock {
public:
    explicit RootLock(const char* name, int waitSeconds = LOCK_WAIT_SECONDS,
                      int noticeSeconds = LOCK_NOTICE_SECONDS);
    ~RootLock();
    RootLock(const RootLock&) = delete;
    RootLock& operator=(const RootLock&) = delete;
    // False when the lock was needed and not taken (after its message).
    bool ok() const { return ok_; }

private:
    std::string name_;
    bool ok_ = false;
    bool counted_ = false;
};
