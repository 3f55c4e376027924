// ReplaceFile: the rewrite lock, temporary file, rename, all relative to the
// file's directory; removal of the temporary files that killed writers left
// behind.
#include "runtime/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>
#include <vector>

#include "runtime/outside_files.h"
#include "runtime/root_lock.h"
#include "runtime/unique_fd.h"
#include "runtime/whole_file.h"

namespace {

// The six letters or digits that end a temporary name (as mkstemp's "XXXXXX").
constexpr size_t kTempSuffix = 6;

// The file a symbolic link names; the path itself otherwise.
std::string follow_link(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) != nullptr)
            return resolved;
    }
    return path;
}

// Reads the old file of a rewrite: a regular file, not through a link and
// without waiting on a FIFO or device; with a limit, only one as
// ReadCheckedFd takes it, checked and read through one descriptor. existed
// tells whether there was one.
ReplaceResult read_old(int dirfd, const std::string& name, const ReplaceOptions& options,
                       std::string& old, struct stat& st, bool& existed)
{
    existed = false;
    old.clear();
    UniqueFd fd(openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT && options.create)
            return REPLACE_DONE;
        return errno == ELOOP && options.limit > 0 ? REPLACE_REFUSED : REPLACE_NO_FILE;
    }
    if (options.limit > 0) {
        CheckedRead r = ReadCheckedFd(fd.get(), options.limit, old, &st);
        existed = r == CHECKED_READ;
        if (r == CHECKED_REFUSED)
            errno = EINVAL;
        return r == CHECKED_READ ? REPLACE_DONE : r == CHECKED_REFUSED ? REPLACE_REFUSED
                                                                       : REPLACE_NO_FILE;
    }
    if (fstat(fd.get(), &st) != 0)
        return REPLACE_NO_FILE;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return REPLACE_NO_FILE;
    }
    existed = true;
    return ReadAllFromFd(fd.get(), old) ? REPLACE_DONE : REPLACE_NO_FILE;
}

}  // namespace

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

void RemoveStaleTemporariesAt(int dirfd, const std::function<bool(const char*)>& stale)
{
    std::vector<std::string> names;
    ListDirectoryAt(dirfd, names);
    for (const std::string& name : names) {
        struct stat st;
        if (stale(name.c_str()) && fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            unlinkat(dirfd, name.c_str(), 0);
    }
}

void RemoveStaleTemporaries(const std::string& dir, const std::function<bool(const char*)>& stale)
{
    UniqueFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        RemoveStaleTemporariesAt(fd.get(), stale);
}

ReplaceResult ReplaceFileAt(int dirfd, const std::string& base, const ReplaceChange& change,
                            const ReplaceOptions& options)
{
    RootLock lock(REWRITE_LOCK);
    if (!lock.ok())
        return REPLACE_NO_FILE;
    // Every writer makes its temporary file only while it holds the lock
    // and renames it away before letting go: under the lock, any temporary
    // file of this file is the remains of a killed one.
    std::string prefix = "." + base + ".";
    RemoveStaleTemporariesAt(dirfd, [&](const char* name) { return IsTemporaryName(name, prefix); });
    std::string old, out;
    struct stat st = {};
    bool existed = false;
    ReplaceResult read = read_old(dirfd, base, options, old, st, existed);
    if (read != REPLACE_DONE)
        return read;
    if (!change(old, existed, out)) {
        errno = 0;
        return REPLACE_DECLINED;
    }

    std::string name;
    UniqueFd tmp(MakeTemporaryAt(dirfd, prefix, name));
    if (!tmp.valid())
        return REPLACE_NO_WRITE;
    ReplaceResult result = REPLACE_DONE;
    // A new file is the writer's, mode 0644, unless the options say otherwise.
    mode_t mode = options.mode >= 0 ? (mode_t)options.mode : existed ? (st.st_mode & 07777) : 0644;
    uid_t owner = options.owner >= 0 ? (uid_t)options.owner : existed ? st.st_uid : (uid_t)-1;
    gid_t group = options.group >= 0 ? (gid_t)options.group : existed ? st.st_gid : (gid_t)-1;
    if (!WriteAllToFd(tmp.get(), out) || fsync(tmp.get()) != 0)
        result = REPLACE_NO_WRITE;
    else if (fchown(tmp.get(), owner, group) != 0 && geteuid() == 0)
        result = REPLACE_NO_MODE;  // without root the new file is the writer's
    else if (fchmod(tmp.get(), mode) != 0)
        result = REPLACE_NO_MODE;
    int e = errno;
    if (close(tmp.release()) != 0 && result == REPLACE_DONE) {
        result = REPLACE_NO_WRITE;
        e = errno;
    }
    if (result == REPLACE_DONE && renameat(dirfd, name.c_str(), dirfd, base.c_str()) != 0) {
        result = REPLACE_NO_WRITE;
        e = errno;
    }
    if (result != REPLACE_DONE) {
        unlinkat(dirfd, name.c_str(), 0);
        errno = e;
        return result;
    }
    fsync(dirfd);
    return REPLACE_DONE;
}

ReplaceResult ReplaceFile(const std::string& given, const ReplaceChange& change,
                          const ReplaceOptions& options)
{
    std::string path = options.followLink ? follow_link(given) : given;
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    UniqueFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return REPLACE_NO_FILE;
    return ReplaceFileAt(fd.get(), base, change, options);
}

int ReplaceFileLocked(const std::string& path, const ReplaceChange& change, bool* changed)
{
    ReplaceResult r = ReplaceFile(path, change, ReplaceOptions{});
    if (changed)
        *changed = r == REPLACE_DONE;
    return r == REPLACE_DONE || r == REPLACE_DECLINED ? 0 : -1;
}
