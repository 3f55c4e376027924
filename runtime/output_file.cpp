// Files written by appending or emptying: opened without following a link
// or waiting, and checked through the descriptor.
#include "runtime/output_file.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/caller_file.h"

namespace {

// The file's folder and name: by the rule when root writes, else as given.
SystemFile findPlace(const std::string& path, SystemPlace& place)
{
    if (geteuid() == 0)
        return FindSystemPlace(path, false, place);
    place.folder.reset();
    place.folderPath.clear();
    place.name = path;
    place.shared = false;
    return SYSTEM_FILE_OK;
}

int folderOf(const SystemPlace& place)
{
    return place.folder.valid() ? place.folder.get() : AT_FDCWD;
}

std::string whatOf(const SystemPlace& place)
{
    return place.folder.valid() ? place.path() : place.name;
}

// Root writes no file that has another name too: a hard link another user
// made (where the system lets anyone link to any file) would have root
// write into the file it names.
SystemFile refuseHardLink(const std::string& path, const std::string& what, const struct stat& st)
{
    if (geteuid() == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1)
        return RefusePath(PathFault::Link, path, what, st);
    return SYSTEM_FILE_OK;
}

// Refuses what stands at the name when it is no regular file; SYSTEM_FILE_OK
// when nothing or a regular file is there.
SystemFile lookAtName(const SystemPlace& place, const std::string& path)
{
    struct stat st;
    if (fstatat(folderOf(place), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? SYSTEM_FILE_OK : SYSTEM_FILE_FAILED;
    if (S_ISLNK(st.st_mode))
        return RefusePath(PathFault::Link, path, whatOf(place), st);
    if (!S_ISREG(st.st_mode))
        return RefusePath(PathFault::NotRegular, path, whatOf(place), st);
    return refuseHardLink(path, whatOf(place), st);
}

// Opens the name for writing without following a link or waiting on it.
SystemFile openName(const SystemPlace& place, const std::string& path, OutputStart start,
                    UniqueFd& fd)
{
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (start == OutputStart::Append)
        flags |= O_APPEND;
    fd.reset(openat(folderOf(place), place.name.c_str(), flags, 0644));
    if (fd.valid())
        return SYSTEM_FILE_OK;
    int err = errno;
    // A link or FIFO put there since the look is refused as such.
    SystemFile looked = lookAtName(place, path);
    errno = err;
    return looked == SYSTEM_FILE_OK ? SYSTEM_FILE_FAILED : looked;
}

// What was opened must be a regular file (one of root's or the user's in a
// folder others may write).
SystemFile checkOpened(int fd, const SystemPlace& place, const std::string& path)
{
    struct stat st;
    if (place.folder.valid()) {
        SystemFile r = CheckSystemFd(fd, place, SIZE_MAX, path, st);
        return r == SYSTEM_FILE_OK ? refuseHardLink(path, whatOf(place), st) : r;
    }
    if (fstat(fd, &st) != 0)
        return SYSTEM_FILE_FAILED;
    return S_ISREG(st.st_mode) ? SYSTEM_FILE_OK : RefusePath(PathFault::NotRegular, path, path, st);
}

// A file opened and checked (r): set to append or write from its start,
// emptied where asked; closed on any failure.
SystemFile startOutput(SystemFile r, OutputStart start, UniqueFd& fd)
{
    if (r == SYSTEM_FILE_OK && fcntl(fd.get(), F_SETFL, start == OutputStart::Append ? O_APPEND : 0) != 0)
        r = SYSTEM_FILE_FAILED;
    if (r == SYSTEM_FILE_OK && start == OutputStart::Empty && ftruncate(fd.get(), 0) != 0)
        r = SYSTEM_FILE_FAILED;
    if (r != SYSTEM_FILE_OK)
        fd.reset();
    return r;
}

// Opened by the user's rights; emptied once it proved a regular file.
SystemFile openAsCaller(const std::string& path, OutputStart start, UniqueFd& fd)
{
    int flags = O_WRONLY | O_CREAT | (start == OutputStart::Append ? O_APPEND : 0);
    return startOutput(OpenCallerFile(path, flags, 0644, fd), start, fd);
}

}  // namespace

SystemFile OpenOutputFile(const std::string& path, OutputStart start, UniqueFd& fd)
{
    fd.reset();
    // A program that holds more rights than its user writes the user's
    // file with the user's rights.
    if (!HoldsCallerRights())
        return openAsCaller(path, start, fd);
    SystemPlace place;
    SystemFile r = findPlace(path, place);
    if (r == SYSTEM_FILE_OK)
        r = lookAtName(place, path);
    if (r == SYSTEM_FILE_OK)
        r = openName(place, path, start, fd);
    if (r != SYSTEM_FILE_OK)
        return r;
    return startOutput(checkOpened(fd.get(), place, path), start, fd);
}
