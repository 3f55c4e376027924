// Store directories through descriptors: the walk from the spool root, the
// owner check, their making, and their return to root from the spooler's
// account.
#include "engine/store_dirs.h"

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/store_lock.h"
#include "engine/vstore.h"
#include "engine/vstore_files.h"
#include "runtime/nls.h"
#include "runtime/unique_fd.h"

namespace {

// The name of the spooler's account (lp or daemon) that owns uid; null for
// any other user.
const char* spoolerAccountOf(uid_t uid)
{
    for (const char* account : {"lp", "daemon"}) {
        struct passwd* pw = getpwnam(account);
        if (pw != nullptr && pw->pw_uid == uid)
            return account;
    }
    return nullptr;
}

// Who may own a store directory: root; for a queue's directory (below
// vir_queues) also the spooler's accounts, and so for the folders above it
// where the reader is not root (root gives them back before it goes on).
bool storeOwner(uid_t uid, bool queueLevel)
{
    if (uid == 0)
        return true;
    return (queueLevel || geteuid() != 0) && spoolerAccountOf(uid) != nullptr;
}

// A store directory as the commands make it, by its level: the spool root
// and the folders in it root's, a queue's directory root's or a spooler
// account's.
int checkedDirectory(int fd, bool queueLevel)
{
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || !storeOwner(st.st_uid, queueLevel)) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

int openDirectoryAt(int dirfd, const char* name)
{
    return openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool isSharedDirectory(const std::string& path)
{
    return path == SPOOL_ROOT || path == DEVICE_DIR || path == QUEUE_DIR;
}

// Gives one store folder, opened as fd, back to root when a spooler account
// owns it; says so. logical names it in the message.
void claimDirectory(int fd, const char* logical)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid == 0)
        return;
    const char* account = spoolerAccountOf(st.st_uid);
    if (account == nullptr)
        return;
    if (fchown(fd, 0, 0) != 0 || fchmod(fd, 0755) != 0) {
        NLSShow(msg::VNTOwnership, MESSAGE_ERROR, "Cr_V_Dir", nullptr, logical);
        return;
    }
    NLSShow(msg::VNTStoreDirGivenBack, MESSAGE_INFO, "Cr_V_Dir", nullptr, logical, account);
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
    return checkedDirectory(openDirectoryAt(dirfd, name), true);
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
        open(hostPath(root).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), false));
    int level = 0;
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
        level++;
        fd.reset(checkedDirectory(openDirectoryAt(fd.get(), step.c_str()), level > 1));
    }
    return fd.release();
}

bool storeDirectoryRefused(int err)
{
    return err == ELOOP || err == ENOTDIR || err == EPERM;
}

int makeStoreDirectory(const char* path)
{
    bool shared = isSharedDirectory(path);
    // Under the store lock, which gives the folders of an earlier release
    // back to root first, so that the new one is made in one of root's.
    StoreLock lock;
    if (!lock.ok())
        return -1;
    std::string dir, name;
    splitStorePath(path, dir, name);
    UniqueFd parent(std::string(path) == SPOOL_ROOT
                        ? open(hostPath(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                        : openStoreDirectory(dir));
    if (!parent.valid() || mkdirat(parent.get(), name.c_str(), 0755) != 0) {
        struct stat st;
        if (parent.valid() && shared && errno == EEXIST &&
            lstat(hostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return 0;
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "C_V", nullptr, path);
        return -1;
    }
    // The folders on the way to every queue and device are root's; a
    // queue's own directory, where the spooler works, its account's.
    uid_t uid = 0;
    gid_t gid = 0;
    if (!shared) {
        const char* user = spoolerAccount();
        struct passwd* pw = getpwnam(user);
        if (pw == nullptr) {
            unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR);
            NLSShow(msg::VNTPasswdError, MESSAGE_ERROR, "Cr_V_Dir", nullptr, user);
            return -1;
        }
        uid = pw->pw_uid;
        gid = pw->pw_gid;
    }
    UniqueFd made(openDirectoryAt(parent.get(), name.c_str()));
    // Given by its own descriptor; root's whoever runs the command (a
    // set-uid run keeps its user's group otherwise).
    if (!made.valid() || (geteuid() == 0 && fchown(made.get(), uid, gid) != 0) ||
        fchmod(made.get(), 0755) != 0) {
        unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR);
        NLSShow(msg::VNTOwnership, MESSAGE_ERROR, "Cr_V_Dir", nullptr, path);
        return -1;
    }
    return 0;
}

void claimStoreDirectories()
{
    if (geteuid() != 0)
        return;
    // The spool root's parent, /var/spool, is root's.
    UniqueFd root(openDirectoryAt(AT_FDCWD, hostPath(SPOOL_ROOT).c_str()));
    if (!root.valid())
        return;
    claimDirectory(root.get(), SPOOL_ROOT);
    for (const char* folder : {DEVICE_DIR, QUEUE_DIR}) {
        std::string dir, name;
        splitStorePath(folder, dir, name);
        UniqueFd fd(openDirectoryAt(root.get(), name.c_str()));
        if (fd.valid())
            claimDirectory(fd.get(), folder);
    }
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
