// ReplaceFileLocked: flock on the current file, temporary file, rename.
#include "runtime/file_replace.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool read_all(int fd, std::string& out)
{
    out.clear();
    if (lseek(fd, 0, SEEK_SET) < 0)
        return false;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buf, (size_t)n);
    }
}

bool write_all(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

// Opens and locks the file that path names now; created tells whether this
// call made it.
int open_locked(const std::string& path, bool& created)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        created = false;
        int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0 && errno == EEXIST)
                continue;
            created = fd >= 0;
        }
        if (fd < 0)
            return -1;
        while (flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(fd);
                return -1;
            }
        }
        struct stat held, now;
        if (fstat(fd, &held) == 0 && lstat(path.c_str(), &now) == 0 &&
            held.st_dev == now.st_dev && held.st_ino == now.st_ino)
            return fd;
        close(fd);  // replaced meanwhile: lock the new file
    }
    errno = EAGAIN;
    return -1;
}

}  // namespace

int ReplaceFileLocked(const std::string& path,
                      const std::function<bool(const std::string&, bool, std::string&)>& change,
                      bool* changed)
{
    if (changed)
        *changed = false;
    bool created = false;
    int fd = open_locked(path, created);
    if (fd < 0)
        return -1;
    std::string old, out;
    struct stat st;
    if (!read_all(fd, old) || fstat(fd, &st) != 0) {
        int e = errno;
        if (created)
            unlink(path.c_str());
        close(fd);
        errno = e;
        return -1;
    }
    if (!change(old, !created, out)) {
        if (created)
            unlink(path.c_str());
        close(fd);
        return 0;
    }
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string tmpl = dir + "/." + base + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int tmp = mkostemp(name.data(), O_CLOEXEC);
    int result = -1, e = 0;
    if (tmp >= 0) {
        bool ok = fchmod(tmp, st.st_mode & 07777) == 0;
        if (ok && (fchown(tmp, st.st_uid, st.st_gid) != 0) && geteuid() == 0)
            ok = false;
        ok = ok && write_all(tmp, out) && fsync(tmp) == 0;
        e = errno;
        if (close(tmp) != 0 && ok) {
            ok = false;
            e = errno;
        }
        if (ok && rename(name.data(), path.c_str()) == 0) {
            result = 0;
            if (changed)
                *changed = true;
        } else {
            if (ok)
                e = errno;
            unlink(name.data());
        }
    } else {
        e = errno;
    }
    if (result != 0 && created)
        unlink(path.c_str());
    close(fd);
    errno = e;
    return result;
}
