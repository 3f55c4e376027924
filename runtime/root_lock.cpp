// The state directory and RootLock: flock on 0600 files of root's in it,
// taken without blocking and tried again until a bound; the holder writes
// its process id into the file, so a waiting command can name it.
#include "runtime/root_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/nls.h"
#include "runtime/unique_fd.h"

namespace {

std::string* testDirectory = nullptr;
bool lockFailed = false;

// A lock this process holds: its descriptor and how many RootLocks share it.
struct Held {
    int fd = -1;
    int depth = 0;
};
std::map<std::string, Held>& heldLocks()
{
    static std::map<std::string, Held> held;
    return held;
}

// Root's own (or, for another user, that user's own) and writable by its
// owner alone.
bool trustedOwner(const struct stat& st)
{
    return (st.st_uid == 0 || st.st_uid == geteuid()) && (st.st_mode & 022) == 0;
}

// Opens name in dirfd (AT_FDCWD: a path) as a trusted directory, made with
// mode when missing and create is set.
int openTrustedDirectory(int dirfd, const char* name, bool create, mode_t mode)
{
    int fd = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool made = false;
    if (fd < 0 && errno == ENOENT && create) {
        made = mkdirat(dirfd, name, mode) == 0;
        if (!made && errno != EEXIST)
            return -1;
        fd = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || !trustedOwner(st)) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    // The mode asked for whatever the creator's umask; root closes one
    // that an earlier release left more open.
    if (made || (geteuid() == 0 && st.st_uid == 0 && (st.st_mode & 07777 & ~mode) != 0))
        (void)!fchmod(fd, mode);
    return fd;
}

double now()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// The process id the holder wrote into the lock file ("?" when none).
std::string holderOf(int fd)
{
    char buf[24] = {};
    ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    std::string pid;
    for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; i++)
        pid += buf[i];
    return pid.empty() ? "?" : pid;
}

void writeHolder(int fd)
{
    char buf[24];
    int n = std::snprintf(buf, sizeof buf, "%ld\n", (long)getpid());
    if (pwrite(fd, buf, (size_t)n, 0) == n)
        (void)!ftruncate(fd, n);
}

// Takes the lock on fd within waitSeconds; says so once it has waited
// noticeSeconds, and names the holder when it gives up.
bool takeWithin(int fd, const std::string& path, int waitSeconds, int noticeSeconds)
{
    double start = now();
    bool noticed = false;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            NLSShow(msg::GENLockFailed, MESSAGE_ERROR, "LOCK", nullptr, path.c_str(),
                    std::strerror(errno));
            return false;
        }
        double waited = now() - start;
        if (waited >= waitSeconds) {
            NLSShow(msg::GENLockHeld, MESSAGE_ERROR, "LOCK", nullptr, path.c_str(),
                    holderOf(fd).c_str(), waitSeconds);
            errno = EWOULDBLOCK;
            return false;
        }
        if (!noticed && waited >= noticeSeconds) {
            noticed = true;
            NLSShow(msg::GENLockWaiting, MESSAGE_INFO, "LOCK", nullptr, waitSeconds,
                    path.c_str(), holderOf(fd).c_str());
        }
        struct timespec step = {0, 50 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
}

// Opens the lock file: root makes it (0600) and accepts only its own
// regular file; -1 with errno.
int openLockFile(int dir, const char* name, bool root)
{
    int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = openat(dir, name, flags | (root ? O_CREAT : 0), 0600);
    if (fd < 0 && errno == EROFS)
        fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        st.st_nlink != 1) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    if ((st.st_mode & 077) != 0)
        (void)!fchmod(fd, 0600);
    return fd;
}

}  // namespace

std::string StateDirectory()
{
    return testDirectory != nullptr ? *testDirectory : std::string(STATE_DIR);
}

bool RootLockFailed()
{
    return lockFailed;
}

void SetStateDirectoryForTest(const char* dir)
{
    delete testDirectory;
    testDirectory = dir != nullptr && *dir != '\0' ? new std::string(dir) : nullptr;
}

int OpenStateDirectory(bool create)
{
    std::string dir = StateDirectory();
    // Its parents (/var/lib on a host) are made where missing.
    for (size_t at = dir.find('/', 1); create && at != std::string::npos; at = dir.find('/', at + 1))
        mkdir(dir.substr(0, at).c_str(), 0755);
    return openTrustedDirectory(AT_FDCWD, dir.c_str(), create, 0755);
}

int OpenStateSubdirectory(const char* name, bool create, int mode)
{
    UniqueFd state(OpenStateDirectory(create));
    if (!state.valid())
        return -1;
    return openTrustedDirectory(state.get(), name, create, (mode_t)mode);
}

RootLock::RootLock(const char* name, int waitSeconds, int noticeSeconds) : name_(name)
{
    Held& held = heldLocks()[name_];
    if (held.depth > 0) {
        held.depth++;
        counted_ = ok_ = true;
        return;
    }
    bool root = geteuid() == 0;
    std::string path = StateDirectory() + "/" + name_;
    UniqueFd dir(OpenStateDirectory(root));
    UniqueFd fd(dir.valid() ? openLockFile(dir.get(), name, root) : -1);
    if (!fd.valid()) {
        // Root cannot go on unguarded; another user works on what is not
        // root's.
        ok_ = !root;
        if (root) {
            NLSShow(msg::GENLockFailed, MESSAGE_ERROR, "LOCK", nullptr, path.c_str(),
                    std::strerror(errno));
            lockFailed = true;
        }
        return;
    }
    if (!takeWithin(fd.get(), path, waitSeconds, noticeSeconds)) {
        lockFailed = true;
        return;
    }
    writeHolder(fd.get());
    held.fd = fd.release();
    held.depth = 1;
    counted_ = ok_ = true;
}

RootLock::~RootLock()
{
    if (!counted_)
        return;
    Held& held = heldLocks()[name_];
    if (--held.depth > 0)
        return;
    int saved = errno;
    close(held.fd);
    errno = saved;
    held.fd = -1;
}
