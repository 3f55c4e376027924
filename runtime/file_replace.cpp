// ReplaceFile: the file's folder reached by the rule for system files (a
// link looked at again after the rewrite), the rewrite lock, temporary
// file, exchange with the old file (checked to be the one read), all
// relative to that folder, again while the file changes under the
// rewrite; what killed writers left behind settled by their record.
#include "runtime/file_replace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>
#include <utility>
#include <vector>

#include "runtime/file_replace_record.h"
#include "runtime/outside_files.h"
#include "runtime/root_lock.h"
#include "runtime/system_files.h"
#include "runtime/unique_fd.h"
#include "runtime/whole_file.h"

namespace {

// The six letters or digits that end a temporary name (as mkstemp's "XXXXXX").
constexpr size_t kTempSuffix = 6;
// How often a rewrite starts again when the file changed under it.
constexpr int kRewriteRounds = 5;

// Run at each step of putting the new file in place (tests only).
std::function<void(ReplaceStep)> stepHook;

void step(ReplaceStep at)
{
    if (stepHook)
        stepHook(at);
}

// What a rewrite works on: the file's folder and name, the path that names
// it in a refusal.
struct Target {
    int dirfd;
    const std::string& name;
    const std::string& path;
    const SystemPlace* place;  // null: a folder reached by the caller
};

// The old file as the rewrite read it, and the descriptor it was read through.
struct OldFile {
    std::string text;
    struct stat st = {};
    bool existed = false;
    UniqueFd fd;
};

// Reads the old file of a rewrite: a regular file, not through a link,
// looked at before it is opened (a device is never opened, a FIFO never
// waited on) and read within its bound; with options.limit, only one as
// ReadCheckedFd takes it, checked and read through one descriptor.
ReplaceResult read_old(const Target& t, const ReplaceOptions& options, OldFile& old)
{
    old = OldFile();
    struct stat seen;
    if (fstatat(t.dirfd, t.name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT && options.create ? REPLACE_DONE : REPLACE_NO_FILE;
    SystemPlace here;
    const SystemPlace& place = t.place != nullptr ? *t.place : here;
    if (t.place == nullptr)
        here.name = t.name;
    if (!S_ISLNK(seen.st_mode) && !S_ISREG(seen.st_mode) && options.limit == 0) {
        RefusePath(PathFault::NotRegular, t.path, place.path(), seen);
        return REPLACE_REFUSED;
    }
    UniqueFd fd(openat(t.dirfd, t.name.c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT && options.create)
            return REPLACE_DONE;
        if (errno != ELOOP)
            return REPLACE_NO_FILE;
        RefusePath(PathFault::Link, t.path, place.path(), seen);
        return REPLACE_REFUSED;
    }
    if (options.limit > 0) {
        CheckedRead r = ReadCheckedFd(fd.get(), options.limit, old.text, &old.st);
        old.existed = r == CHECKED_READ;
        if (old.existed)
            old.fd = std::move(fd);
        if (r == CHECKED_REFUSED)
            errno = EINVAL;
        return r == CHECKED_READ ? REPLACE_DONE : r == CHECKED_REFUSED ? REPLACE_REFUSED
                                                                       : REPLACE_NO_FILE;
    }
    SystemFile r = CheckSystemFd(fd.get(), place, kSystemFileLimit, t.path, old.st);
    if (r == SYSTEM_FILE_OK)
        r = ReadBoundedFd(fd.get(), kSystemFileLimit, t.path, place.path(), old.text);
    old.existed = r == SYSTEM_FILE_OK;
    if (old.existed)
        old.fd = std::move(fd);
    return r == SYSTEM_FILE_OK ? REPLACE_DONE : r == SYSTEM_FILE_REFUSED ? REPLACE_REFUSED
                                                                         : REPLACE_NO_FILE;
}

// The file's name still holds the file the rewrite read (none where there
// was none): nobody replaced or changed it meanwhile.
bool unchanged(const Target& t, const OldFile& old)
{
    struct stat now;
    if (fstatat(t.dirfd, t.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT && !old.existed;
    return old.existed && now.st_dev == old.st.st_dev && now.st_ino == old.st.st_ino &&
           now.st_size == old.st.st_size && now.st_mtim.tv_sec == old.st.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == old.st.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == old.st.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == old.st.st_ctim.tv_nsec;
}

// The file's name holds the file the rewrite renamed there.
bool holds(const Target& t, const struct stat& written)
{
    struct stat now;
    return fstatat(t.dirfd, t.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           now.st_dev == written.st_dev && now.st_ino == written.st_ino;
}

// Writes out to a new temporary file of the folder with the old file's
// owner and mode (or those of the options); name receives its name and
// written what fstat says of it.
ReplaceResult write_temporary(const Target& t, const std::string& prefix, const std::string& out,
                              const OldFile& old, const ReplaceOptions& options, std::string& name,
                              struct stat& written)
{
    UniqueFd tmp(MakeTemporaryAt(t.dirfd, prefix, name));
    if (!tmp.valid())
        return REPLACE_NO_WRITE;
    ReplaceResult result = REPLACE_DONE;
    // A new file is the writer's, mode 0644, unless the options say otherwise.
    mode_t mode = options.mode >= 0 ? (mode_t)options.mode
                                    : old.existed ? (old.st.st_mode & 07777) : 0644;
    uid_t owner = options.owner >= 0 ? (uid_t)options.owner
                  : old.existed      ? old.st.st_uid
                                     : (uid_t)-1;
    gid_t group = options.group >= 0 ? (gid_t)options.group
                  : old.existed      ? old.st.st_gid
                                     : (gid_t)-1;
    if (!WriteAllToFd(tmp.get(), out) || fsync(tmp.get()) != 0)
        result = REPLACE_NO_WRITE;
    else if (fchown(tmp.get(), owner, group) != 0 && geteuid() == 0)
        result = REPLACE_NO_MODE;  // without root the new file is the writer's
    else if (fchmod(tmp.get(), mode) != 0)
        result = REPLACE_NO_MODE;
    else if (fstat(tmp.get(), &written) != 0)
        result = REPLACE_NO_WRITE;
    int e = errno;
    if (close(tmp.release()) != 0 && result == REPLACE_DONE) {
        result = REPLACE_NO_WRITE;
        e = errno;
    }
    errno = e;
    return result;
}

// The file exchanged out of the file's place, now under name, is the one
// the rewrite read: the same file, its size, time and text unchanged.
bool exchanged_out_is_read(const Target& t, const std::string& name, const OldFile& old)
{
    struct stat out, now;
    if (fstatat(t.dirfd, name.c_str(), &out, AT_SYMLINK_NOFOLLOW) != 0 ||
        fstat(old.fd.get(), &now) != 0 || out.st_dev != old.st.st_dev ||
        out.st_ino != old.st.st_ino || now.st_size != old.st.st_size ||
        now.st_mtim.tv_sec != old.st.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != old.st.st_mtim.tv_nsec)
        return false;
    // One byte more than was read tells a file written in place meanwhile.
    std::string text(old.text.size() + 1, '\0');
    size_t got = 0;
    while (got < text.size()) {
        ssize_t n = pread(old.fd.get(), &text[got], text.size() - got, (off_t)got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    return got == old.text.size() && text.compare(0, got, old.text) == 0;
}

// The path a file of the target's folder is shown by.
std::string shown_path(const Target& t, const std::string& name)
{
    return t.place != nullptr ? t.place->folderPath + "/" + name : name;
}

// Another program's text, under the temporary name temp, stays beside the
// file as "<name>.kept-XXXXXX", which its message names; false (errno)
// when it could not be renamed so (it then stays under temp).
bool keep_beside(const Target& t, const std::string& temp)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string kept;
        UniqueFd probe(MakeTemporaryAt(t.dirfd, t.name + ".kept-", kept));
        if (!probe.valid())
            return false;
        // The empty file made the name unique; the text takes its place.
        if (renameat(t.dirfd, temp.c_str(), t.dirfd, kept.c_str()) == 0) {
            ShowSaveKeptBeside(t.path.c_str(), shown_path(t, kept).c_str());
            return true;
        }
        int e = errno;
        unlinkat(t.dirfd, kept.c_str(), 0);
        errno = e;
        if (e != EEXIST)
            return false;
    }
    return false;
}

// Settles the temporary name temp once the rewrite is done with it: gone,
// the rewrite's own file as it wrote it, or the file it read as it read it,
// it goes; any other text (a save another program made) is kept beside.
// False when such a text could not be kept: it stays under temp and the
// record stays, for the next rewrite.
bool settle_temporary(const Target& t, const std::string& temp, const ReplaceRecord& record)
{
    struct stat st;
    if (fstatat(t.dirfd, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (FileIsMarked(t.dirfd, temp, record.written) || FileIsMarked(t.dirfd, temp, record.read)) {
        unlinkat(t.dirfd, temp.c_str(), 0);
        return true;
    }
    return keep_beside(t, temp);
}

// Another program's file was exchanged out to temp: it goes back in place.
// What comes out must be the rewrite's own file as it wrote it, which goes;
// anything else (a save made on the rewrite's file meanwhile) is kept
// beside. False when a text could not be kept.
bool put_back(const Target& t, const std::string& temp, const ReplaceRecord& record)
{
    if (renameat2(t.dirfd, temp.c_str(), t.dirfd, t.name.c_str(), RENAME_EXCHANGE) != 0 &&
        renameat2(t.dirfd, temp.c_str(), t.dirfd, t.name.c_str(), RENAME_NOREPLACE) != 0)
        return keep_beside(t, temp);
    step(REPLACE_STEP_PUT_BACK);
    return settle_temporary(t, temp, record);
}

// Puts the temporary file name in the file's place. An old file is
// exchanged with it, and the one exchanged out must be the one read: one
// that another program put there or changed after the rewrite's last look
// goes back (REPLACE_CHANGED, errno EAGAIN). A new file never takes the
// place of one made meanwhile. Where the filesystem cannot exchange, a
// plain rename. errno tells why it failed. The temporary name is settled
// on return unless the file's text could not be kept (REPLACE_NO_WRITE).
ReplaceResult put_in_place(const Target& t, const std::string& name, const OldFile& old,
                           const ReplaceRecord& record)
{
    unsigned flags = old.existed ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (renameat2(t.dirfd, name.c_str(), t.dirfd, t.name.c_str(), flags) != 0) {
        if (errno == EINVAL || errno == ENOSYS) {
            // No exchange here: a last look, then a plain rename.
            if (!unchanged(t, old)) {
                errno = EAGAIN;
                return REPLACE_CHANGED;
            }
            return renameat(t.dirfd, name.c_str(), t.dirfd, t.name.c_str()) == 0
                       ? REPLACE_DONE
                       : REPLACE_NO_WRITE;
        }
        if ((errno == ENOENT && old.existed) || (errno == EEXIST && !old.existed)) {
            errno = EAGAIN;
            return REPLACE_CHANGED;
        }
        return REPLACE_NO_WRITE;
    }
    if (!old.existed)
        return REPLACE_DONE;
    step(REPLACE_STEP_EXCHANGED);
    if (exchanged_out_is_read(t, name, old)) {
        unlinkat(t.dirfd, name.c_str(), 0);
        return REPLACE_DONE;
    }
    if (!put_back(t, name, record))
        return REPLACE_NO_WRITE;
    errno = EAGAIN;
    return REPLACE_CHANGED;
}

// One round of a rewrite: read, change, write, put in place.
// REPLACE_CHANGED when the file changed under it before it was put in
// place (the file is as the other program left it) or right after
// (another writer's file is there now): the next round makes the change
// again on what is there. From before the exchange until its temporary
// file is settled, the record in the folder names it.
ReplaceResult rewrite_round(const Target& t, const std::string& prefix, const ReplaceChange& change,
                            const ReplaceOptions& options)
{
    OldFile old;
    ReplaceResult read = read_old(t, options, old);
    if (read != REPLACE_DONE)
        return read;
    std::string out;
    if (!change(old.text, old.existed, out)) {
        errno = 0;
        return REPLACE_DECLINED;
    }
    std::string name;
    struct stat written = {};
    ReplaceResult result = write_temporary(t, prefix, out, old, options, name, written);
    int e = errno;
    bool tried = false;  // put in place (and maybe exchanged)
    ReplaceRecord record;
    record.temp = name;
    record.written = MarkOf(written.st_dev, written.st_ino, out);
    if (old.existed)
        record.read = MarkOf(old.st.st_dev, old.st.st_ino, old.text);
    if (result == REPLACE_DONE && !unchanged(t, old)) {
        result = REPLACE_CHANGED;
        e = EAGAIN;
    } else if (result == REPLACE_DONE && !WriteReplaceRecord(t.dirfd, t.name, record)) {
        result = REPLACE_NO_WRITE;
        e = errno;
        RemoveReplaceRecord(t.dirfd, t.name);
    } else if (result == REPLACE_DONE) {
        tried = true;
        step(REPLACE_STEP_BEFORE_PUT);
        result = put_in_place(t, name, old, record);
        e = errno;
        if (result == REPLACE_NO_WRITE && !settle_temporary(t, name, record)) {
            errno = e;
            return result;  // the record stays: the next rewrite settles it
        }
        RemoveReplaceRecord(t.dirfd, t.name);
    }
    if (result != REPLACE_DONE) {
        // Only the rewrite's own file can be under name now: never put in
        // place, or settled above (then gone, or kept beside).
        if (!name.empty() && (!tried || FileIsMarked(t.dirfd, name, record.written)))
            unlinkat(t.dirfd, name.c_str(), 0);
        errno = e;
        return result;
    }
    fsync(t.dirfd);
    if (!holds(t, written)) {
        errno = EAGAIN;
        return REPLACE_CHANGED;
    }
    return REPLACE_DONE;
}

// Removes the regular files of the folder whose names stale accepts but
// one a record of a killed rewrite names (which may hold another
// program's text: settle_killed settles it).
void remove_temporaries(int dirfd, const std::function<bool(const char*)>& stale)
{
    std::vector<std::string> names;
    ListDirectoryAt(dirfd, names);
    for (const std::string& name : names) {
        struct stat st;
        if (!stale(name.c_str()) || fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        ReplaceRecord record;
        if (name.size() > kTempSuffix + 2 && name[0] == '.' &&
            ReadReplaceRecord(dirfd, name.substr(1, name.size() - kTempSuffix - 2), record) &&
            record.temp == name)
            continue;
        unlinkat(dirfd, name.c_str(), 0);
    }
}

// What a killed rewrite left, under the lock: its record names the one
// temporary file that may hold another program's text (exchanged out of
// the file's place); every other temporary file of the file is a killed
// writer's own and goes. The named one goes when it is the rewrite's own
// file or the one it read, as they were; another program's text goes back
// in place where the killed rewrite's own file stands there as it wrote
// it, else it is kept beside. False when a text could not be kept.
bool settle_killed(const Target& t, const std::string& prefix)
{
    ReplaceRecord record;
    bool recorded = ReadReplaceRecord(t.dirfd, t.name, record);
    remove_temporaries(t.dirfd, [&](const char* name) {
        return IsTemporaryName(name, prefix) && !(recorded && record.temp == name);
    });
    if (!recorded) {
        RemoveReplaceRecord(t.dirfd, t.name);
        return true;
    }
    struct stat st;
    bool there = fstatat(t.dirfd, record.temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (there && !FileIsMarked(t.dirfd, record.temp, record.written) &&
        !FileIsMarked(t.dirfd, record.temp, record.read) &&
        FileIsMarked(t.dirfd, t.name, record.written) &&
        renameat2(t.dirfd, record.temp.c_str(), t.dirfd, t.name.c_str(), RENAME_EXCHANGE) == 0)
        ShowSavePutBack(t.path.c_str());
    if (there && !settle_temporary(t, record.temp, record))
        return false;
    RemoveReplaceRecord(t.dirfd, t.name);
    return true;
}

// The rewrite under the lock, started again while the file changes under
// it; once every round found it changed, what the file holds then decides.
ReplaceResult rewrite(const Target& t, const ReplaceChange& change, const ReplaceOptions& options)
{
    RootLock lock(REWRITE_LOCK);
    if (!lock.ok()) {
        errno = ENOLCK;  // the lock has said why
        return REPLACE_NO_FILE;
    }
    // Every writer makes its temporary file only while it holds the lock
    // and settles it before letting go: under the lock, any temporary file
    // of this file is the remains of a killed one.
    std::string prefix = "." + t.name + ".";
    if (!settle_killed(t, prefix)) {
        errno = EEXIST;
        return REPLACE_NO_WRITE;
    }
    ReplaceResult r = REPLACE_CHANGED;
    for (int round = 0; round < kRewriteRounds && r == REPLACE_CHANGED; round++)
        r = rewrite_round(t, prefix, change, options);
    if (r == REPLACE_CHANGED && options.carried) {
        OldFile now;
        if (read_old(t, options, now) == REPLACE_DONE && now.existed && options.carried(now.text))
            r = REPLACE_DONE;
        else
            errno = EAGAIN;
    }
    return r;
}

// True when the two places are one folder and name.
bool same_place(const SystemPlace& a, const SystemPlace& b)
{
    struct stat sa, sb;
    return a.name == b.name && fstat(a.folder.get(), &sa) == 0 && fstat(b.folder.get(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void SetBeforePutInPlaceForTest(std::function<void()> hook)
{
    if (!hook) {
        stepHook = nullptr;
        return;
    }
    stepHook = [hook = std::move(hook)](ReplaceStep at) {
        if (at == REPLACE_STEP_BEFORE_PUT)
            hook();
    };
}

void SetReplaceStepForTest(std::function<void(ReplaceStep)> hook)
{
    stepHook = std::move(hook);
}

int MakeTemporaryAt(int dirfd, const std::string& prefix, std::string& name)
{
    static const char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; attempt++) {
        unsigned char random[kTempSuffix];
        if (getrandom(random, sizeof random, GRND_NONBLOCK) != (ssize_t)sizeof random) {
            // Without the kernel's random numbers: the clock, the process
            // and the attempt, stirred.
            struct timespec t;
            clock_gettime(CLOCK_REALTIME, &t);
            unsigned long seed = ((unsigned long)getpid() << 20) ^ (unsigned long)t.tv_nsec ^
                                 (unsigned long)attempt;
            for (unsigned char& r : random) {
                seed = seed * 6364136223846793005ul + 1442695040888963407ul;
                r = (unsigned char)(seed >> 56);
            }
        }
        name = prefix;
        for (unsigned char r : random)
            name += letters[r % (sizeof letters - 1)];
        int fd = openat(dirfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool IsTemporaryName(const char* name, const std::string& prefix)
{
    size_t n = std::strlen(name);
    if (n != prefix.size() + kTempSuffix || std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return false;
    for (size_t i = prefix.size(); i < n; i++) {
        unsigned char c = (unsigned char)name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

namespace {

// RemoveStaleTemporariesAt, with the folder's path for messages ("" where
// the folder is known only by its descriptor). The records of killed
// rewrites of files whose temporary files stale accepts are settled first.
void remove_stale(int dirfd, const std::string& folder,
                  const std::function<bool(const char*)>& stale)
{
    std::vector<std::string> names;
    ListDirectoryAt(dirfd, names);
    const std::string suffix = ".own";
    for (const std::string& name : names) {
        if (name.size() <= suffix.size() + 1 || name[0] != '.' ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string file = name.substr(1, name.size() - suffix.size() - 1);
        std::string prefix = "." + file + ".";
        if (!stale((prefix + std::string(kTempSuffix, 'A')).c_str()))
            continue;
        RootLock lock(REWRITE_LOCK);
        std::string path = folder.empty() ? file : folder + "/" + file;
        if (lock.ok())
            settle_killed(Target{dirfd, file, path, nullptr}, prefix);
    }
    remove_temporaries(dirfd, stale);
}

}  // namespace

void RemoveStaleTemporariesAt(int dirfd, const std::function<bool(const char*)>& stale)
{
    remove_stale(dirfd, "", stale);
}

void RemoveStaleTemporaries(const std::string& dir, const std::function<bool(const char*)>& stale)
{
    UniqueFd fd;
    if (OpenSystemFolder(dir, fd) == SYSTEM_FILE_OK)
        remove_stale(fd.get(), dir, stale);
}

ReplaceResult ReplaceFileAt(int dirfd, const std::string& base, const ReplaceChange& change,
                            const ReplaceOptions& options)
{
    return rewrite(Target{dirfd, base, base, nullptr}, change, options);
}

ReplaceResult ReplaceFile(const std::string& path, const ReplaceChange& change,
                          const ReplaceOptions& options)
{
    // The lock spans every look at the link, so that only another program
    // can move it meanwhile.
    RootLock lock(REWRITE_LOCK);
    if (!lock.ok()) {
        errno = ENOLCK;
        return REPLACE_NO_FILE;
    }
    ReplaceResult r = REPLACE_CHANGED;
    SystemPlace place;
    for (int round = 0; round < kRewriteRounds; round++) {
        SystemPlace now;
        switch (FindSystemPlace(path, options.followLink, now)) {
        case SYSTEM_FILE_OK:
            break;
        case SYSTEM_FILE_REFUSED:
            return REPLACE_REFUSED;
        case SYSTEM_FILE_MISSING:
        case SYSTEM_FILE_FAILED:
            return REPLACE_NO_FILE;
        }
        // Rewritten where the path leads: once it still leads there
        // afterwards (a link that names another file meanwhile is
        // followed there and the change made on that file), done.
        if (round > 0 && same_place(place, now))
            return r;
        place = std::move(now);
        r = rewrite(Target{place.folder.get(), place.name, path, &place}, change, options);
        if (r != REPLACE_DONE && r != REPLACE_DECLINED)
            return r;
        if (!options.followLink)
            return r;
    }
    errno = EAGAIN;
    return REPLACE_CHANGED;
}

int ReplaceFileLocked(const std::string& path, const ReplaceChange& change, bool* changed)
{
    ReplaceResult r = ReplaceFile(path, change, ReplaceOptions{});
    if (changed)
        *changed = r == REPLACE_DONE;
    return r == REPLACE_DONE || r == REPLACE_DECLINED ? 0 : -1;
}
