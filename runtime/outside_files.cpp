// ReadCheckedFileAt and ListDirectoryAt.
#include "runtime/outside_files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/system_files.h"
#include "runtime/unique_fd.h"

CheckedRead ReadCheckedFileAt(int dirfd, const char* name, size_t limit, std::string& out)
{
    out.clear();
    // O_NOFOLLOW makes a final link fail with ELOOP instead of being followed, and O_NONBLOCK
    // keeps a FIFO from blocking the open; the file's type is checked afterwards through the
    // descriptor.
    UniqueFd fd(openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // ENOENT maps to missing, ELOOP (a final link) to refused, and anything else to failed, with
    // errno left as openat set it.
    if (!fd.valid())
        return errno == ENOENT ? CHECKED_MISSING : errno == ELOOP ? CHECKED_REFUSED : CHECKED_FAILED;
    return ReadCheckedFd(fd.get(), limit, out);
}

CheckedRead ReadCheckedFd(int fd, size_t limit, std::string& out, struct stat* seen)
{
    out.clear();
    struct stat st;
    if (fstat(fd, &st) != 0)
        return CHECKED_FAILED;
    // seen gets the fstat result even when the file is then refused.
    if (seen != nullptr)
        *seen = st;
    // A file is taken only if it is regular, has exactly one link, is owned by root or the
    // effective user, and is no larger than limit.
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || (st.st_uid != 0 && st.st_uid != geteuid()) ||
        (unsigned long long)st.st_size > limit)
        return CHECKED_REFUSED;
    // A file that grew past the limit meanwhile is refused.
    SystemFile r = ReadBoundedFd(fd, limit, "", "", out);
    return r == SYSTEM_FILE_OK ? CHECKED_READ : r == SYSTEM_FILE_REFUSED ? CHECKED_REFUSED
                                                                         : CHECKED_FAILED;
}

bool ListDirectoryAt(int dirfd, std::vector<std::string>& names)
{
    // Opening "." relative to dirfd gives fdopendir a descriptor of its own, which closedir closes
    // later, so dirfd stays the caller's.
    int listing = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = listing >= 0 ? fdopendir(listing) : nullptr;
    if (d == nullptr) {
        if (listing >= 0) {
            // errno is saved across close so the caller sees why fdopendir failed.
            int saved = errno;
            close(listing);
            errno = saved;
        }
        return false;
    }
    // Names are appended to whatever names already holds, in readdir order.
    while (struct dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    return true;
}
