// The virtual device and queue store.
//
// Layout (directories mode 0755; the spool root, vir_devices and vir_queues
// root's, each queue's directory the spooler's account's: "lp" when
// /usr/corvane/etc/redhat7 is a regular file, else "daemon"):
//   /var/spool/corvane/                      spool root
//   /var/spool/corvane/vir_devices/<device>  device definition file
//   /var/spool/corvane/vir_queues/<queue>/   queue directory (the queue's spool directory)
//   /var/spool/corvane/vir_queues/<queue>/.<queue>   queue definition file
// The records of changes and removals under way are root's, apart from the
// spool (engine/queue_record.cpp).
//
// The queue directories are the spooler's account's: root reaches them
// through descriptors (engine/store_dirs.h) and reads only definition files of
// root's with a single link (a queue's naming that queue); a link, a FIFO
// or device, a file of another owner or a directory not as made is refused.
//
// Every creation, change and removal holds the store lock (a file only
// root can open, runtime/root_lock.h). A queue counts as made once its block is in a printcap file:
// a queue directory without one is an orphan that a killed mkvntque or
// rmvntque left; mkvntque of its name clears it and starts afresh, rmvntque
// removes it, rmvntdev does not count it as a user of its device. A block
// without its directory is removed by rmvntque; until then rmvntdev counts
// it, as any queue whose definition it cannot read, as a user of every
// device.
//
// The store's parts: definition files (vstore_definitions.cpp), devices
// (vstore_devices.cpp), queues (vstore_queues.cpp) and listing
// (vstore_listing.cpp); here its paths and what looks at its directories.
#include "engine/vstore.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "engine/store_dirs.h"
#include "engine/vstore_files.h"
#include "engine/vstore_parts.h"
#include "runtime/file_replace.h"
#include "runtime/unique_fd.h"

// ---- paths --------------------------------------------------------------------------

std::string deviceFilePath(const char* device)
{
    return std::string(DEVICE_DIR) + "/" + (device ? device : "");
}

std::string queueDirPath(const char* queue)
{
    return std::string(QUEUE_DIR) + "/" + (queue ? queue : "");
}

std::string queueFilePath(const char* queue)
{
    return queueDirPath(queue) + "/." + (queue ? queue : "");
}

void removeStoreTemporaries(const char* dir)
{
    UniqueFd fd(openStoreDirectory(dir));
    if (!fd.valid())
        return;
    // A killed createFileAt may have linked its file already: the name
    // goes, the file keeps its other link.
    RemoveStaleTemporariesAt(fd.get(), [](const char* name) {
        size_t n = std::strlen(name);
        return n >= 9 && name[0] == '.' && name[n - 7] == '.' &&
               IsTemporaryName(name, std::string(name, n - 6));
    });
}

// ---- directories ------------------------------------------------------------------

namespace vstore {

bool isDirectory(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool directoryEntries(const char* dir, std::vector<std::string>& names)
{
    UniqueFd fd(openStoreDirectory(dir));
    if (!fd.valid() && errno == EINVAL)
        fd.reset(open(hostPath(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && ListDirectoryAt(fd.get(), names);
}

}  // namespace vstore

using namespace vstore;

int makeSpoolDirectory(const char* path)
{
    return makeStoreDirectory(path);
}

FileType fileTypeOf(const char* path)
{
    struct stat st;
    if (path == nullptr || lstat(hostPath(path).c_str(), &st) != 0)
        return FileType::Other;
    if (S_ISREG(st.st_mode))
        return FileType::Regular;
    if (S_ISDIR(st.st_mode))
        return FileType::Directory;
    if (S_ISCHR(st.st_mode))
        return FileType::CharacterDevice;
    if (S_ISBLK(st.st_mode))
        return FileType::BlockDevice;
    if (S_ISLNK(st.st_mode))
        return FileType::SymbolicLink;
    if (S_ISFIFO(st.st_mode))
        return FileType::Fifo;
    return FileType::Other;
}

bool virtualDeviceExists(const char* name)
{
    return name != nullptr && *name != '\0' && exists(hostPath(deviceFilePath(name)));
}

bool virtualQueueExists(const char* name)
{
    return name != nullptr && *name != '\0' && exists(hostPath(queueDirPath(name)));
}
