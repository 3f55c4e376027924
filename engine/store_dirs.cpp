// Store directories through descriptors: the walk from the spool root and
// the owner check.
#include "engine/store_dirs.h"

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/vstore.h"
#include "engine/vstore_files.h"
#include "runtime/unique_fd.h"

namespace {

// True when uid is root or one of the spooler's accounts the commands give
// their directories to (lp or daemon, whichever the marker chose when the
// directory was made).
bool storeOwner(uid_t uid)
{
    if (uid == 0)
        return true;
    for (const char* account : {"lp", "daemon"}) {
        struct passwd* pw = getpwnam(account);
        if (pw != nullptr && pw->pw_uid == uid)
            return true;
    }
    return false;
}

// A store directory as the commands make it: a directory of one of the
// spooler's accounts (or of root).
int checkedDirectory(int fd)
{
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || !storeOwner(st.st_uid)) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

}  // namespace

const char* spoolerAccount()
{
    struct stat marker;
    bool lp = lstat(hostPath(LP_OWNER_MARKER).c_str(), &marker) == 0 && S_ISREG(marker.st_mode);
    return lp ? "lp" : "daemon";
}

int openStoreSubdirectory(int dirfd, const char* name)
{
    return checkedDirectory(
        openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

int openStoreDirectory(const std::string& logical)
{
    std::string root = SPOOL_ROOT;
    if (logical.compare(0, root.size(), root) != 0 ||
        (logical.size() > root.size() && logical[root.size()] != '/')) {
        errno = EINVAL;
        return -1;
    }
    // The spool root's parent, /var/spool, is root's.
    UniqueFd fd(checkedDirectory(
        open(hostPath(root).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
    for (size_t at = root.size(); fd.valid() && at < logical.size();) {
        size_t next = logical.find('/', at + 1);
        std::string step = logical.substr(at + 1, next == std::string::npos ? std::string::npos
                                                                            : next - at - 1);
        at = next == std::string::npos ? logical.size() : next;
        if (step.empty())
            continue;
        if (step == "." || step == "..") {
            errno = EINVAL;
            return -1;
        }
        fd.reset(openStoreSubdirectory(fd.get(), step.c_str()));
    }
    return fd.release();
}

bool storeDirectoryRefused(int err)
{
    return err == ELOOP || err == ENOTDIR || err == EPERM;
}

void splitStorePath(const std::string& logical, std::string& dir, std::string& name)
{
    size_t slash = logical.rfind('/');
    dir = slash == std::string::npos ? "." : logical.substr(0, slash);
    name = slash == std::string::npos ? logical : logical.substr(slash + 1);
}

CheckedRead readStoreFile(const std::string& logical, size_t limit, std::string& out)
{
    std::string dir, name;
    splitStorePath(logical, dir, name);
    UniqueFd fd(openStoreDirectory(dir));
    if (!fd.valid()) {
        out.clear();
        if (errno == EINVAL)
            return ReadCheckedFileAt(AT_FDCWD, hostPath(logical).c_str(), limit, out);
        return errno == ENOENT               ? CHECKED_MISSING
               : storeDirectoryRefused(errno) ? CHECKED_REFUSED
                                              : CHECKED_FAILED;
    }
    return ReadCheckedFileAt(fd.get(), name.c_str(), limit, out);
}
