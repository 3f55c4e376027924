// ReplaceFile: flock on the current file, temporary file, rename; removal
// of the temporary files that killed writers left behind.
#include "runtime/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "runtime/whole_file.h"

namespace {

// The suffix mkostemp puts in place of "XXXXXX".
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

// Opens and locks the file that path names right now: after the lock is
// granted the path must still name the locked file, else a writer replaced
// or removed it meanwhile and the lock is taken again. created tells whether
// this call made the file.
int open_locked(const std::string& path, bool create, bool& created)
{
    for (int attempt = 0; attempt < 1000; attempt++) {
        created = false;
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && create) {
            fd = open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0 && errno == EEXIST)
                continue;
            created = fd >= 0;
        }
        if (fd < 0)
            return -1;
        while (flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                int e = errno;
                if (created)
                    unlink(path.c_str());
                close(fd);
                errno = e;
                return -1;
            }
        }
        struct stat held, now;
        if (fstat(fd, &held) == 0 && lstat(path.c_str(), &now) == 0 &&
            held.st_dev == now.st_dev && held.st_ino == now.st_ino && held.st_nlink > 0)
            return fd;
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// Ends a rewrite that wrote nothing: removes a file this call created.
ReplaceResult give_up(ReplaceResult result, int fd, bool created, const std::string& path, int e)
{
    if (created)
        unlink(path.c_str());
    close(fd);
    errno = e;
    return result;
}

}  // namespace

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

void RemoveStaleTemporaries(const std::string& dir, const std::function<bool(const char*)>& stale)
{
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return;
    std::vector<std::string> names;
    while (struct dirent* e = readdir(d))
        if (stale(e->d_name))
            names.push_back(e->d_name);
    closedir(d);
    for (const std::string& name : names) {
        std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            unlink(path.c_str());
    }
}

ReplaceResult ReplaceFile(const std::string& given, const ReplaceChange& change,
                          const ReplaceOptions& options)
{
    std::string path = options.followLink ? follow_link(given) : given;
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    bool created = false;
    int fd = open_locked(path, options.create, created);
    if (fd < 0)
        return REPLACE_NO_FILE;
    // Every writer makes its temporary file only while it holds the lock on
    // the current file and renames it away before letting go: under the
    // lock, any temporary file of this file is the remains of a killed one.
    std::string prefix = "." + base + ".";
    RemoveStaleTemporaries(dir, [&](const char* name) { return IsTemporaryName(name, prefix); });
    std::string old, out;
    struct stat st;
    if (fstat(fd, &st) != 0 || !ReadAllFromFd(fd, old))
        return give_up(REPLACE_NO_FILE, fd, created, path, errno);
    if (!S_ISREG(st.st_mode))
        return give_up(REPLACE_NO_FILE, fd, created, path, EINVAL);
    if (!change(old, !created, out))
        return give_up(REPLACE_DECLINED, fd, created, path, 0);

    std::string tmpl = dir + "/." + base + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int tmp = mkostemp(name.data(), O_CLOEXEC);
    if (tmp < 0)
        return give_up(REPLACE_NO_WRITE, fd, created, path, errno);
    ReplaceResult result = REPLACE_DONE;
    mode_t mode = options.mode >= 0 ? (mode_t)options.mode : (st.st_mode & 07777);
    if (!WriteAllToFd(tmp, out) || fsync(tmp) != 0)
        result = REPLACE_NO_WRITE;
    else if (fchown(tmp, options.owner >= 0 ? (uid_t)options.owner : st.st_uid,
                    options.group >= 0 ? (gid_t)options.group : st.st_gid) != 0 &&
             geteuid() == 0)
        result = REPLACE_NO_MODE;  // without root the new file is the writer's
    else if (fchmod(tmp, mode) != 0)
        result = REPLACE_NO_MODE;
    int e = errno;
    if (close(tmp) != 0 && result == REPLACE_DONE) {
        result = REPLACE_NO_WRITE;
        e = errno;
    }
    if (result == REPLACE_DONE && rename(name.data(), path.c_str()) != 0) {
        result = REPLACE_NO_WRITE;
        e = errno;
    }
    if (result != REPLACE_DONE) {
        unlink(name.data());
        return give_up(result, fd, created, path, e);
    }
    int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        fsync(d);
        close(d);
    }
    close(fd);  // releases the lock, after the new file is in place
    return REPLACE_DONE;
}

int ReplaceFileLocked(const std::string& path, const ReplaceChange& change, bool* changed)
{
    ReplaceResult r = ReplaceFile(path, change, ReplaceOptions{});
    if (changed)
        *changed = r == REPLACE_DONE;
    return r == REPLACE_DONE || r == REPLACE_DECLINED ? 0 : -1;
}
