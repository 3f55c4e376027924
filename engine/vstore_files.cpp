// Locked rewrite through a temporary file and rename; reading whole files;
// the host-path root of the spooler code.
#include "engine/vstore_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string* testRoot = nullptr;

bool writeAll(int fd, const std::string& data)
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

bool readAll(int fd, std::string& out)
{
    out.clear();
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

// The file a symbolic link names; the path itself otherwise.
std::string followLink(const std::string& path)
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
// it meanwhile and the lock is taken again on the new one.
int openLocked(const std::string& path, bool create)
{
    for (int attempt = 0; attempt < 1000; attempt++) {
        int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
        int fd = open(path.c_str(), flags, 0644);
        if (fd < 0)
            return -1;
        int rc;
        do
            rc = flock(fd, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            close(fd);
            return -1;
        }
        struct stat held, named;
        if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino && held.st_nlink > 0)
            return fd;
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

}  // namespace

RewriteResult rewriteFileLocked(const std::string& given,
                                const std::function<bool(std::string&)>& edit, int mode,
                                bool create)
{
    std::string path = followLink(given);
    int fd = openLocked(path, create);
    if (fd < 0)
        return REWRITE_NO_FILE;
    struct stat old;
    std::string content;
    if (fstat(fd, &old) != 0 || !S_ISREG(old.st_mode) || !readAll(fd, content)) {
        close(fd);
        return REWRITE_NO_FILE;
    }
    if (!edit(content)) {
        close(fd);
        return REWRITE_DECLINED;
    }
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string tmpl = dir + "/." + base + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int out = mkostemp(name.data(), O_CLOEXEC);
    if (out < 0) {
        close(fd);
        return REWRITE_NO_WRITE;
    }
    RewriteResult result = REWRITE_DONE;
    if (!writeAll(out, content) || fsync(out) != 0)
        result = REWRITE_NO_WRITE;
    else if (fchown(out, old.st_uid, old.st_gid) != 0 && geteuid() == 0)
        result = REWRITE_NO_MODE;
    else if (fchmod(out, mode >= 0 ? (mode_t)mode : (old.st_mode & 07777)) != 0)
        result = REWRITE_NO_MODE;
    if (close(out) != 0 && result == REWRITE_DONE)
        result = REWRITE_NO_WRITE;
    if (result == REWRITE_DONE && rename(name.data(), path.c_str()) != 0)
        result = REWRITE_NO_WRITE;
    if (result != REWRITE_DONE) {
        unlink(name.data());
    } else {
        int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (d >= 0) {
            fsync(d);
            close(d);
        }
    }
    close(fd);  // releases the lock, after the new file is in place
    return result;
}

bool readWholeFile(const std::string& path, std::string& content)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = readAll(fd, content);
    close(fd);
    return ok;
}

void setSpoolerRootForTest(const char* root)
{
    delete testRoot;
    testRoot = root != nullptr && *root != '\0' ? new std::string(root) : nullptr;
}

std::string hostPath(const std::string& path)
{
    return testRoot == nullptr ? path : *testRoot + path;
}
