// The rule for the files root opens outside the store: the walk of a path
// through checked folders, the open of a regular file and its bounded read.
#include "runtime/system_files.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// The most links one path may take, as the kernel allows.
constexpr int kMostLinks = 40;
constexpr size_t kReadPiece = 65536;

thread_local PathRefusal lastRefusal;

// Root's or the running user's.
bool ours(uid_t uid)
{
    return uid == 0 || uid == geteuid();
}

// Others than the owner may write it.
bool othersWrite(const struct stat& st)
{
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// A folder the walk may pass: root's or the user's, and one that others
// may write only with its sticky bit (its entries are then checked).
bool folderPasses(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && ours(st.st_uid) &&
           (!othersWrite(st) || (st.st_mode & S_ISVTX) != 0);
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string parentOf(const std::string& folder)
{
    size_t slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// Puts the components of text (none for "" and ".") in front of todo, in order.
void pushFront(std::deque<std::string>& todo, const std::string& text)
{
    std::vector<std::string> parts;
    for (size_t at = 0; at <= text.size();) {
        size_t slash = text.find('/', at);
        if (slash == std::string::npos)
            slash = text.size();
        std::string part = text.substr(at, slash - at);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        at = slash + 1;
    }
    todo.insert(todo.begin(), parts.begin(), parts.end());
}

// One walk of a path: the folder it stands in (checked), how it got there.
class Walk {
public:
    explicit Walk(const std::string& path) : path_(path) {}

    // Goes to "/" (an absolute path or link) or to the current folder.
    SystemFile start(bool absolute, std::deque<std::string>& todo)
    {
        if (!absolute) {
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd) == nullptr)
                return SYSTEM_FILE_FAILED;
            pushFront(todo, cwd);
        }
        return enter(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), "/");
    }

    // Takes the next component; the last one (the file's name) ends the
    // walk with place filled.
    SystemFile step(std::deque<std::string>& todo, bool followLast, SystemPlace& place, bool& done)
    {
        std::string name = todo.front();
        todo.pop_front();
        bool last = todo.empty();
        if (name == "..") {
            std::string up = parentOf(at_);
            SystemFile r = enter(openat(dir_.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC), up);
            if (r == SYSTEM_FILE_OK && last) {
                errno = EISDIR;
                return SYSTEM_FILE_FAILED;
            }
            return r;
        }
        struct stat st;
        if (fstatat(dir_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && last)
                return finish(name, place, done);
            return errno == ENOENT || errno == ENOTDIR ? SYSTEM_FILE_MISSING : SYSTEM_FILE_FAILED;
        }
        // In a folder others may write, only an entry no one else can move.
        if (othersWrite(dirSt_) && !ours(st.st_uid))
            return RefusePath(PathFault::SharedEntry, path_, joined(at_, name), st);
        if (S_ISLNK(st.st_mode) && (!last || followLast))
            return follow(name, st, todo);
        if (last)
            return finish(name, place, done);
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return SYSTEM_FILE_MISSING;
        }
        int next = openat(dir_.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        return enter(next, joined(at_, name));
    }

private:
    // Takes fd as the folder the walk stands in, once it passes.
    SystemFile enter(int fd, const std::string& at)
    {
        UniqueFd folder(fd);
        struct stat st;
        if (!folder.valid() || fstat(folder.get(), &st) != 0)
            return errno == ENOENT ? SYSTEM_FILE_MISSING : SYSTEM_FILE_FAILED;
        if (!folderPasses(st))
            return RefusePath(PathFault::Folder, path_, at, st);
        dir_ = std::move(folder);
        dirSt_ = st;
        at_ = at;
        return SYSTEM_FILE_OK;
    }

    // Puts the link's text in front of what is left of the path.
    SystemFile follow(const std::string& name, const struct stat& st, std::deque<std::string>& todo)
    {
        if (++links_ > kMostLinks)
            return RefusePath(PathFault::Link, path_, joined(at_, name), st);
        std::vector<char> text((size_t)st.st_size + 2);
        ssize_t n = readlinkat(dir_.get(), name.c_str(), text.data(), text.size());
        if (n <= 0 || (size_t)n >= text.size()) {
            if (n >= 0)
                errno = EINVAL;  // empty, or changed while it was read
            return SYSTEM_FILE_FAILED;
        }
        std::string target(text.data(), (size_t)n);
        pushFront(todo, target);
        if (target[0] == '/')
            return enter(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), "/");
        if (todo.empty()) {
            errno = EISDIR;  // a link to its own folder
            return SYSTEM_FILE_FAILED;
        }
        return SYSTEM_FILE_OK;
    }

    // The file's place: its folder (opened for reading where it can be, so
    // that it can be listed and synced) and its name.
    SystemFile finish(const std::string& name, SystemPlace& place, bool& done)
    {
        int readable = openat(dir_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        place.folder.reset(readable >= 0 ? readable : dir_.release());
        place.folderPath = at_;
        place.name = name;
        place.shared = othersWrite(dirSt_);
        done = true;
        return SYSTEM_FILE_OK;
    }

    const std::string& path_;
    UniqueFd dir_;
    struct stat dirSt_ = {};
    std::string at_;
    int links_ = 0;
};

}  // namespace

std::string SystemPlace::path() const
{
    return joined(folderPath, name);
}

SystemFile FindSystemPlace(const std::string& path, bool followLast, SystemPlace& place)
{
    if (path.empty()) {
        errno = ENOENT;
        return SYSTEM_FILE_MISSING;
    }
    std::deque<std::string> todo;
    pushFront(todo, path);
    Walk walk(path);
    SystemFile r = walk.start(path[0] == '/', todo);
    bool done = false;
    while (r == SYSTEM_FILE_OK && !done) {
        if (todo.empty()) {
            errno = EISDIR;  // the path names a folder
            return SYSTEM_FILE_FAILED;
        }
        r = walk.step(todo, followLast, place, done);
    }
    return r;
}

SystemFile CheckSystemFd(int fd, const SystemPlace& place, size_t limit, const std::string& path,
                         struct stat& st)
{
    if (fstat(fd, &st) != 0)
        return SYSTEM_FILE_FAILED;
    if (!S_ISREG(st.st_mode))
        return RefusePath(PathFault::NotRegular, path, place.path(), st);
    if (place.shared && !ours(st.st_uid))
        return RefusePath(PathFault::SharedEntry, path, place.path(), st);
    if ((unsigned long long)st.st_size > limit) {
        RefusePath(PathFault::TooLarge, path, place.path(), st);
        lastRefusal.limit = (long long)limit;
        return SYSTEM_FILE_REFUSED;
    }
    return SYSTEM_FILE_OK;
}

SystemFile OpenSystemFolder(const std::string& path, UniqueFd& fd)
{
    SystemPlace place;
    SystemFile r = FindSystemPlace(path, true, place);
    if (r != SYSTEM_FILE_OK)
        return r;
    fd.reset(openat(place.folder.get(), place.name.c_str(),
                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0) {
        fd.reset();
        return errno == ENOENT ? SYSTEM_FILE_MISSING : SYSTEM_FILE_FAILED;
    }
    if (folderPasses(st) && (!place.shared || ours(st.st_uid)))
        return SYSTEM_FILE_OK;
    fd.reset();
    return RefusePath(ours(st.st_uid) ? PathFault::Folder : PathFault::SharedEntry, path,
                      place.path(), st);
}

SystemFile OpenSystemFile(const std::string& path, size_t limit, UniqueFd& fd, struct stat* seen)
{
    SystemPlace place;
    SystemFile r = FindSystemPlace(path, true, place);
    if (r != SYSTEM_FILE_OK)
        return r;
    // Looked at before it is opened: a device is never opened, a FIFO never
    // waited on.
    struct stat st;
    if (fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? SYSTEM_FILE_MISSING : SYSTEM_FILE_FAILED;
    if (S_ISLNK(st.st_mode))
        return RefusePath(PathFault::Link, path, place.path(), st);
    if (!S_ISREG(st.st_mode))
        return RefusePath(PathFault::NotRegular, path, place.path(), st);
    fd.reset(openat(place.folder.get(), place.name.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ELOOP)
            return RefusePath(PathFault::Link, path, place.path(), st);
        return errno == ENOENT ? SYSTEM_FILE_MISSING : SYSTEM_FILE_FAILED;
    }
    r = CheckSystemFd(fd.get(), place, limit, path, st);
    if (r != SYSTEM_FILE_OK)
        fd.reset();
    else if (seen != nullptr)
        *seen = st;
    return r;
}

FILE* OpenSystemStream(const std::string& path, size_t limit)
{
    UniqueFd fd;
    SystemFile r = OpenSystemFile(path, limit, fd);
    if (r != SYSTEM_FILE_OK) {
        if (r == SYSTEM_FILE_REFUSED)
            errno = EPERM;
        else if (r == SYSTEM_FILE_MISSING)
            errno = ENOENT;
        return nullptr;
    }
    FILE* f = fdopen(fd.get(), "r");
    if (f != nullptr)
        fd.release();
    return f;
}

SystemFile ReadBoundedFd(int fd, size_t limit, const std::string& path, const std::string& what,
                         std::string& out)
{
    out.clear();
    std::string text;
    // On the heap (a program may start under a small stack limit), and
    // not cleared: only what read() put there is taken.
    std::unique_ptr<char[]> piece(new char[kReadPiece]);
    // One byte past the limit tells a file that grew meanwhile.
    while (text.size() <= limit) {
        ssize_t n = read(fd, piece.get(), std::min(kReadPiece, limit + 1 - text.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return SYSTEM_FILE_FAILED;
        if (n == 0)
            break;
        text.append(piece.get(), (size_t)n);
    }
    if (text.size() > limit) {
        struct stat st;
        if (fstat(fd, &st) != 0)
            st = {};
        RefusePath(PathFault::TooLarge, path, what, st);
        lastRefusal.limit = (long long)limit;
        return SYSTEM_FILE_REFUSED;
    }
    out = std::move(text);
    return SYSTEM_FILE_OK;
}

SystemFile ReadSystemFile(const std::string& path, size_t limit, std::string& out)
{
    out.clear();
    UniqueFd fd;
    SystemFile r = OpenSystemFile(path, limit, fd);
    return r == SYSTEM_FILE_OK ? ReadBoundedFd(fd.get(), limit, path, path, out) : r;
}

const PathRefusal& LastPathRefusal()
{
    return lastRefusal;
}

SystemFile RefusePath(PathFault fault, const std::string& path, const std::string& what,
                      const struct stat& st)
{
    PathRefusal r;
    r.fault = fault;
    r.path = path;
    r.what = what;
    r.owner = st.st_uid;
    r.mode = st.st_mode;
    r.size = (long long)st.st_size;
    lastRefusal = r;
    return SYSTEM_FILE_REFUSED;
}

std::string UserNameOf(uid_t uid)
{
    struct passwd* pw = getpwuid(uid);
    return pw != nullptr ? std::string(pw->pw_name) : std::to_string(uid);
}
