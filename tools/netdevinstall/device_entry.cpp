// Recognising the /dev entries of network devices, and taking one away
// without ever removing an entry that took its place meanwhile.
#include "tools/netdevinstall/device_entry.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

bool isPtySlaveName(const std::string& name)
{
    const std::string pts = "/dev/pts/";
    if (name.compare(0, pts.size(), pts) == 0 && name.size() > pts.size())
        return name.find_first_not_of("0123456789", pts.size()) == std::string::npos;
    const std::string bsd = "/dev/tty";
    return name.size() == bsd.size() + 2 && name.compare(0, bsd.size(), bsd) == 0 &&
           std::string("pqrs").find(name[bsd.size()]) != std::string::npos &&
           std::string("0123456789abcdef").find(name[bsd.size() + 1]) != std::string::npos;
}

bool isNetworkDeviceEntry(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    if (S_ISREG(st.st_mode))
        return st.st_size == 0;
    if (!S_ISLNK(st.st_mode))
        return false;
    char target[PATH_MAX];
    ssize_t n = readlink(path.c_str(), target, sizeof target);
    return n > 0 && (size_t)n < sizeof target && isPtySlaveName(std::string(target, (size_t)n));
}

namespace {

// True when the entry at path is still the one seen and still a network
// device's leftover.
bool isSameEntry(const std::string& path, const struct stat& seen)
{
    struct stat now;
    return lstat(path.c_str(), &now) == 0 && now.st_dev == seen.st_dev &&
           now.st_ino == seen.st_ino && (now.st_mode & S_IFMT) == (seen.st_mode & S_IFMT) &&
           isNetworkDeviceEntry(path);
}

// Renames path to a free private name in its directory; the name, or ""
// (errno set) when the rename failed.
std::string moveAside(const std::string& path)
{
    std::string dir = path.substr(0, path.rfind('/') + 1);
    for (int n = 0; n < 100; ++n) {
        std::string aside = dir + ".netdevinstall-" + std::to_string(getpid()) + "-" +
                            std::to_string(n);
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST)
            return "";
    }
    errno = EEXIST;
    return "";
}

// Puts an entry moved aside back at its name; false when the name was
// taken meanwhile (the entry then stays aside).
bool moveBack(const std::string& aside, const std::string& path)
{
    return renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

Removal removeSameEntry(const std::string& path, const struct stat& seen, std::string* kept_as)
{
    struct stat now;
    if (lstat(path.c_str(), &now) != 0)
        return errno == ENOENT ? Removal::Gone : Removal::Failed;
    if (!isSameEntry(path, seen))
        return Removal::Changed;
    std::string aside = moveAside(path);
    if (aside.empty())
        return errno == ENOENT ? Removal::Gone : Removal::Failed;
    // Whatever stood at path is now aside, where nothing else names it.
    if (isSameEntry(aside, seen)) {
        if (unlink(aside.c_str()) == 0)
            return Removal::Removed;
        int e = errno;
        if (!moveBack(aside, path) && kept_as)
            *kept_as = aside;
        errno = e;
        return Removal::Failed;
    }
    if (!moveBack(aside, path) && kept_as)
        *kept_as = aside;
    return Removal::Changed;
}
