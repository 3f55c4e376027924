// Rewriting a system file safely: its folder is reached by the rule for
// system files (runtime/system_files.h); under the rewrite lock (a file
// only root can open, runtime/root_lock.h), the new contents go to a
// temporary file "<dir>/.<name>.XXXXXX" in the same directory, which takes
// the old file's owner and mode (or those given) and is then exchanged with
// it (renameat2 RENAME_EXCHANGE; a plain rename where the filesystem has no
// exchange). The file exchanged out must be the one read, unchanged, or it
// goes back in place and the change is made again on it: an editor's save
// that lands in between is never lost: it goes back in place, and what
// comes out then must be the rewrite's own file as it wrote it, or it is
// kept beside the file as "<name>.kept-XXXXXX" (a message names it). A
// failure or a crash leaves the old file whole; of the temporary files a
// killed writer leaves, the next rewrite removes only the writer's own and
// the file it read (as its record ".<name>.own" tells them); another
// program's text that its exchange took out goes back in place, where the
// killed writer's file stands as it wrote it, or is kept beside. A file
// reached through a link is looked for again after the rewrite: a link
// that names another file by then has the change made on that file.
// The old file is looked at
// before it is opened and read without following a link, never waiting on
// a FIFO or device, within its bound: anything but a regular file is
// refused. A file that another program replaces or changes while the
// rewrite runs makes the rewrite start again on what is there, a few
// times at most; a change is never reported that the file does not hold.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// change(old contents, existed before, out) fills out and answers true to
// write it, false to leave the file alone.
using ReplaceChange =
    std::function<bool(const std::string& old, bool existed, std::string& out)>;

// How the rewrite works on the file.
struct ReplaceOptions {
    bool create = true;       // a missing file counts as empty (and is made 0644)
    int mode = -1;            // the new file's mode; -1 keeps the old file's
    // A symbolic link: replace the file it names (reached by the rule for
    // system files), keep the link; else a link there is refused.
    bool followLink = false;
    int owner = -1;           // the new file's owner and group (when the writer is root);
    int group = -1;           // -1 keeps the old file's
    // Set (a file in a directory another account controls): the old file
    // is taken only as ReadCheckedFd takes one (a regular file of root's
    // with a single link, of at most limit bytes), checked through the
    // descriptor it is read from; anything else is refused unread.
    size_t limit = 0;
    // Set: once the file changed under every round, true when the text it
    // holds then carries the change all the same (the rewrite is done).
    std::function<bool(const std::string& text)> carried = nullptr;
};

// How a rewrite ended.
enum ReplaceResult : int {
    REPLACE_DONE = 0,
    REPLACE_DECLINED = 1,   // change left the file alone
    REPLACE_NO_FILE = -1,   // the file could not be opened, locked or read
    REPLACE_NO_WRITE = -2,  // the temporary file could not be written or renamed
    REPLACE_NO_MODE = -3,   // owner or mode of the new file could not be set
    REPLACE_REFUSED = -4,   // the file or its way is not as the rule or the limit asks:
                            // left alone, not read (LastPathRefusal says why, without limit)
    REPLACE_CHANGED = -5,   // another program changed the file under each try: left as it left it
};

// Takes the rewrite lock, removes stale temporary files of earlier
// rewrites, reads the file and asks change for the new contents. On failure
// errno tells why; ENOLCK: the rewrite lock could not be taken, which its
// message has said (nothing more is due).
ReplaceResult ReplaceFile(const std::string& path, const ReplaceChange& change,
                          const ReplaceOptions& options);
// The same for the file name in the directory dirfd: the directory is used
// as it was opened (followLink is not looked at), so a directory another
// account controls is reached once, checked, and never through a path.
ReplaceResult ReplaceFileAt(int dirfd, const std::string& name, const ReplaceChange& change,
                            const ReplaceOptions& options);

// ReplaceFile with the default options: 0 after a write or a refusal that
// left the file alone (changed tells which); -1 when the file could not be
// locked, read or replaced.
int ReplaceFileLocked(const std::string& path, const ReplaceChange& change,
                      bool* changed = nullptr);

// Runs hook in every rewrite after its last look at the file, right before
// the new file is put in place (a test's editor saves there); empty: none.
void SetBeforePutInPlaceForTest(std::function<void()> hook);
// The steps of putting a new file in place, for a test's hook.
enum ReplaceStep : int {
    REPLACE_STEP_BEFORE_PUT,  // after the last look, before the exchange
    REPLACE_STEP_EXCHANGED,   // the new file in place, the old one under the temporary name
    REPLACE_STEP_PUT_BACK,    // another program's file back in place, what came out under
                              // the temporary name, not yet looked at
};
// Runs hook at every step of every rewrite; empty: none.
void SetReplaceStepForTest(std::function<void(ReplaceStep)> hook);

// Makes a new file "<prefix>XXXXXX" (six random letters or digits) in the
// directory dirfd, mode 0600, opened for writing; its name goes to name.
// -1 with errno.
int MakeTemporaryAt(int dirfd, const std::string& prefix, std::string& name);

// True when name is prefix followed by the six letters or digits that
// mkstemp puts in place of "XXXXXX".
bool IsTemporaryName(const char* name, const std::string& prefix);

// Removes the regular files of dir whose names stale accepts: temporary
// files that killed writers left. A killed rewrite's record of a file whose
// temporary names stale accepts is settled as the next rewrite of that
// file would (its own files go, another program's text goes back or stays
// beside). Only under the lock that every writer of those files holds
// while its temporary file exists.
void RemoveStaleTemporaries(const std::string& dir, const std::function<bool(const char*)>& stale);
void RemoveStaleTemporariesAt(int dirfd, const std::function<bool(const char*)>& stale);

// Shows why a file could not be written: "ERROR: Cannot write to <path>.
// <the system's reason for err>", of the given message kind.
void ShowWriteFailure(const char* path, int err, int kind, const char* tag);
// Says that a text another program saved in path while it was rewritten is
// kept as kept (it could not go back in its place).
void ShowSaveKeptBeside(const char* path, const char* kept);
// Says that a text another program saved in path while a rewrite that was
// killed changed it went back in place, without that rewrite's change.
void ShowSavePutBack(const char* path);
