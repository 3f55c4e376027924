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
// Definition file: one "tag=value\n" line per tagged value of the form tree,
// depth first in item order (lists: the selected item's value; strings: the
// text; numbers: the value text); no header, no quoting. A file is a valid
// definition of N when it is a regular file of 1 to 4,999 bytes whose first
// "device_name" (devices) or "queue_name" (queues) line holds N.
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
#include "engine/vstore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/device_boot.h"
#include "engine/device_recovery.h"
#include "engine/printcap.h"
#include "engine/queue_record.h"
#include "engine/server_link.h"
#include "engine/spooler.h"
#include "engine/store_dirs.h"
#include "engine/store_lock.h"
#include "engine/vstore_files.h"
#include "model/nodes.h"
#include "runtime/file_replace.h"
#include "runtime/install_paths.h"
#include "runtime/message_hold.h"
#include "runtime/nls.h"
#include "runtime/outside_files.h"
#include "runtime/param_list.h"
#include "runtime/unique_fd.h"
#include "runtime/whole_file.h"

namespace {

// ---- form trees ----------------------------------------------------------------

// Calls visit(tag, value) for every tagged value of the tree, depth first;
// stops when visit returns false.
template <typename Visit>
bool walkValues(const NodePtr* node, Visit& visit)
{
    if (node == nullptr || node->data == nullptr)
        return true;
    switch (node->kind) {
    case MENU: {
        auto* menu = static_cast<const MenuNode*>(node->data);
        for (int i = 0; i < menu->no_of_items; i++)
            if (!walkValues(&menu->items[i], visit))
                return false;
        return true;
    }
    case SCLIST:
    case DYNLIST: {
        auto* list = static_cast<const ListNode*>(node->data);
        if (list->tag == nullptr)
            return true;
        int at = list->current;
        if (at < 0 || at >= list->no_of_items)
            at = list->previous;
        const char* value = "";
        if (at >= 0 && at < list->no_of_items && list->items[at].value != nullptr)
            value = list->items[at].value;
        return visit(list->tag, value);
    }
    case STRING: {
        auto* field = static_cast<const StringNode*>(node->data);
        if (field->tag == nullptr)
            return true;
        return visit(field->tag, field->current ? field->current : "");
    }
    case NUMBER: {
        auto* field = static_cast<const NumberNode*>(node->data);
        if (field->tag == nullptr)
            return true;
        return visit(field->tag, field->value_text ? field->value_text : "");
    }
    default:
        return true;
    }
}

bool isLineSafe(const char* text)
{
    for (const unsigned char* p = (const unsigned char*)text; *p; p++)
        if (*p == '\n' || *p == '\r' || *p == '\0')
            return false;
    return true;
}

// ---- files -------------------------------------------------------------------------

// Temporary files of createFileAt: ".new.<name>.XXXXXX".
const char* const kNewPrefix = ".new.";

// What became of a new file.
enum class NewFile { Failed = -1, Made = 0, Exists = 1 };

// Puts a new file name in the directory dirfd with the text, all or
// nothing; Exists when something is already there, Failed on another
// failure (err tells why).
NewFile createFileAt(int dirfd, const std::string& name, const std::string& text, int& err)
{
    std::string temporary;
    err = 0;
    UniqueFd fd(MakeTemporaryAt(dirfd, kNewPrefix + name + ".", temporary));
    if (!fd.valid()) {
        err = errno;
        return NewFile::Failed;
    }
    // The store's files are root's whoever runs the command: a member of
    // the command's group (a set-uid run) keeps no group of his own on them.
    bool ok = WriteAllToFd(fd.get(), text) && fchmod(fd.get(), 0644) == 0 &&
              (geteuid() != 0 || fchown(fd.get(), 0, 0) == 0) && fsync(fd.get()) == 0;
    if (!ok)
        err = errno;
    if (close(fd.release()) != 0 && ok) {
        ok = false;
        err = errno;
    }
    NewFile result = NewFile::Failed;
    if (ok) {
        if (linkat(dirfd, temporary.c_str(), dirfd, name.c_str(), 0) == 0)
            result = NewFile::Made;
        else if (errno == EEXIST)
            result = NewFile::Exists;
        else
            err = errno;
    }
    unlinkat(dirfd, temporary.c_str(), 0);
    return result;
}

// createFileAt for a file of the store by its logical path.
NewFile createStoreFile(const std::string& logical, const std::string& text, int& err)
{
    std::string dir, name;
    splitStorePath(logical, dir, name);
    UniqueFd fd(openStoreDirectory(dir));
    if (!fd.valid()) {
        err = errno;
        return NewFile::Failed;
    }
    return createFileAt(fd.get(), name, text, err);
}

// Rewrites a definition file of the store (logical path) with the text,
// relative to its directory: root's, mode 0644. What is in the file's place
// is taken only as a definition file is read (a regular file of root's
// with one link, within the definitions' bound, checked through the
// descriptor it is read from): anything else, a link or a file put there
// after the definition was read, is refused (REPLACE_REFUSED) and left
// alone.
ReplaceResult rewriteStoreFile(const std::string& logical, const std::string& text)
{
    std::string dir, name;
    splitStorePath(logical, dir, name);
    UniqueFd fd(openStoreDirectory(dir));
    if (!fd.valid())
        return REPLACE_NO_FILE;
    return ReplaceFileAt(
        fd.get(), name,
        [&](const std::string&, bool, std::string& content) {
            content = text;
            return true;
        },
        ReplaceOptions{true, 0644, false, 0, 0, DEFINITION_FILE_LIMIT - 1});
}

// Reads the tag=value lines of a definition text; each line is cut at
// 1,023 characters (the rest is read as the next line) as the readers
// always did.
template <typename Line>
void definitionLines(const std::string& text, Line line)
{
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        size_t len = std::min<size_t>(1023, (nl == std::string::npos ? text.size() : nl + 1) - at);
        std::string piece = text.substr(at, len);
        at += len;
        piece = piece.substr(0, piece.find('\0'));
        if (!piece.empty() && piece.back() == '\n')
            piece.pop_back();
        size_t eq = piece.find('=');
        std::string tag = piece.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : piece.substr(eq + 1);
        if (tag.empty())
            continue;
        if (!line(tag, value))
            break;
    }
}

// Reads a definition file of the store: a regular file of root's (or of a
// user other than root who runs the command) of at most 4,999 bytes;
// anything else is reported (unless quiet) and not read.
CheckedRead readDefinition(const char* path, std::string& text, bool quiet)
{
    CheckedRead r = readStoreFile(path, DEFINITION_FILE_LIMIT - 1, text);
    if (r == CHECKED_REFUSED && !quiet)
        NLSShow(msg::VNTBadStoreFile, MESSAGE_ERROR, "G_T_V", nullptr, path);
    return r;
}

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

// The value of the first line with that tag in a definition text.
bool definitionValue(const std::string& text, const char* tag, std::string& value)
{
    bool found = false;
    definitionLines(text, [&](const std::string& t, const std::string& v) {
        if (t != tag)
            return true;
        value = v;
        found = true;
        return false;
    });
    return found;
}

bool validDefinition(const std::string& logical, const char* tag, const char* name)
{
    std::string text, value;
    return readDefinition(logical.c_str(), text, true) == CHECKED_READ && !text.empty() &&
           definitionValue(text, tag, value) && value == name;
}

// The queue's definition file, when it is one as the commands write it and
// of this queue: false (reported unless quiet) otherwise.
bool readOwnQueueDefinition(const char* queue, std::string& text, bool quiet)
{
    std::string path = queueFilePath(queue);
    if (readDefinition(path.c_str(), text, quiet) != CHECKED_READ)
        return false;
    if (validDefinition(path, "queue_name", queue))
        return true;
    if (!quiet)
        NLSShow(msg::VNTBadStoreFile, MESSAGE_ERROR, "G_T_V", nullptr, path.c_str());
    return false;
}

// The names in a store directory (or another by its path) but "." and
// ".."; false when it cannot be read.
bool directoryEntries(const char* dir, std::vector<std::string>& names)
{
    UniqueFd fd(openStoreDirectory(dir));
    if (!fd.valid() && errno == EINVAL)
        fd.reset(open(hostPath(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && ListDirectoryAt(fd.get(), names);
}

// What became of a queue directory to be removed (Open: opened for it).
enum class QueueDir { Open = 1, Gone = 0, Failed = -1, Refused = -2 };

// Opens vir_queues and the queue's directory for a removal. Gone when the
// directory is not there; Refused (after a message) when either is not as
// the commands made it: a link, no directory, another owner.
QueueDir openQueueDirectory(const char* queue, UniqueFd& parent, UniqueFd& dir)
{
    parent.reset(openStoreDirectory(QUEUE_DIR));
    if (parent.valid())
        dir.reset(openStoreSubdirectory(parent.get(), queue));
    if (dir.valid())
        return QueueDir::Open;
    if (errno == ENOENT)
        return QueueDir::Gone;
    bool refused = storeDirectoryRefused(errno);
    std::string path = parent.valid() ? queueDirPath(queue) : std::string(QUEUE_DIR);
    if (refused)
        NLSShow(msg::VNTQueueDirRefused, MESSAGE_ERROR, "R_VQue", nullptr, path.c_str());
    else
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "R_VQue", nullptr, path.c_str());
    return refused ? QueueDir::Refused : QueueDir::Failed;
}

// Deletes the queue directory and everything in it, relative to its
// descriptor: the spooler's files first, then the definition file, then
// the directory, then the record of the removal, so that a cut leaves what
// the next command recognises. A directory that is not as the commands
// made it is refused before anything goes. Gone, Failed or Refused.
QueueDir deleteQueueDirectory(const char* queue)
{
    UniqueFd parent, dir;
    QueueDir opened = openQueueDirectory(queue, parent, dir);
    if (opened == QueueDir::Gone)
        removeQueueRecord(queue);
    if (opened != QueueDir::Open)
        return opened;
    std::string definition = "." + std::string(queue);
    struct stat held;
    fstat(dir.get(), &held);
    for (int round = 0; round < 5; round++) {
        std::vector<std::string> names;
        if (!ListDirectoryAt(dir.get(), names)) {
            NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "R_VQue", nullptr,
                    queueDirPath(queue).c_str());
            return QueueDir::Failed;
        }
        std::stable_partition(names.begin(), names.end(),
                              [&](const std::string& name) { return name != definition; });
        for (const std::string& name : names) {
            if (unlinkat(dir.get(), name.c_str(), 0) != 0 && errno != ENOENT &&
                !(errno == EISDIR && unlinkat(dir.get(), name.c_str(), AT_REMOVEDIR) == 0)) {
                NLSShow(msg::VNTUnLinkErr, MESSAGE_ERROR, "R_VDev", nullptr,
                        queueDirPath(queue).c_str());
                return QueueDir::Failed;
            }
        }
        // Only the directory emptied here goes, not one put in its place.
        struct stat now;
        if (fstatat(parent.get(), queue, &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            now.st_dev != held.st_dev || now.st_ino != held.st_ino)
            break;
        if (unlinkat(parent.get(), queue, AT_REMOVEDIR) == 0) {
            removeQueueRecord(queue);
            return QueueDir::Gone;
        }
        if (errno != ENOTEMPTY && errno != EEXIST)
            break;
        // The spooler may still be writing its status files; try again.
        usleep(200000);
    }
    NLSShow(msg::VNTUnLinkErr, MESSAGE_ERROR, "R_VDev", nullptr, queueDirPath(queue).c_str());
    return QueueDir::Failed;
}

// Whether the queue directory can go, checked before anything changes: it
// is as the commands made it, it and the folder of queues take writes, it
// is no mount point, and what it holds are files or empty directories of
// its own file system. Gone when it can (or is not there), Failed when it
// cannot, Refused (after a message) when it is not as made.
QueueDir queueDirectoryCanGo(const char* queue)
{
    UniqueFd parent, dir;
    QueueDir opened = openQueueDirectory(queue, parent, dir);
    if (opened != QueueDir::Open)
        return opened;
    struct stat d, p;
    std::vector<std::string> names;
    bool ok = fstat(dir.get(), &d) == 0 && fstat(parent.get(), &p) == 0 && p.st_dev == d.st_dev &&
              faccessat(parent.get(), ".", W_OK, 0) == 0 && faccessat(dir.get(), ".", W_OK, 0) == 0 &&
              ListDirectoryAt(dir.get(), names);
    for (size_t i = 0; ok && i < names.size(); i++) {
        struct stat e;
        if (fstatat(dir.get(), names[i].c_str(), &e, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(e.st_mode))
            continue;
        UniqueFd inner(openat(dir.get(), names[i].c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        std::vector<std::string> held;
        ok = inner.valid() && e.st_dev == d.st_dev && faccessat(inner.get(), ".", W_OK, 0) == 0 &&
             ListDirectoryAt(inner.get(), held) && held.empty();
    }
    return ok ? QueueDir::Gone : QueueDir::Failed;
}

// Whether a queue keeps the device: its definition names it, or cannot
// be read (a queue whose definition is missing, moved aside, a link, a
// FIFO, another owner's or another queue's may name it). 1 after a
// message, else 0.
int queueKeepsDevice(const char* queue, const char* device)
{
    std::string text, used;
    bool read = readOwnQueueDefinition(queue, text, false);
    if (!read || !definitionValue(text, "device_name", used)) {
        if (read)
            NLSShow(msg::VNT_tag_value_error, MESSAGE_INFO, "R_V_P", nullptr, "device_name");
        NLSShow(msg::VNTDevQueueUnreadable, MESSAGE_ERROR, "R_V_P", nullptr, queue, device);
        return 1;
    }
    if (used != device)
        return 0;
    NLSShow(msg::VNTDevInQueue, MESSAGE_INFO, "R_V_P", nullptr, device, queue);
    return 1;
}

// What keeps a device from going, each with its message: the queues that
// use it or may (queueKeepsDevice), each directory of vir_queues but the
// orphans a killed command left and each queue with a block in the
// printcap files; an entry of vir_queues that is no directory; vir_queues
// that cannot be read, or that is missing while the printcap files hold
// blocks. The number found.
int deviceUsers(const char* device)
{
    int users = 0;
    std::vector<std::string> entries;
    bool listed = directoryEntries(QUEUE_DIR, entries);
    bool missing = !listed && errno == ENOENT;
    std::vector<std::string> blocks = printcapBlockQueues();
    // A host that never had a queue has no vir_queues.
    if (!listed && !(missing && blocks.empty())) {
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "R_VDev", nullptr, QUEUE_DIR);
        users++;
    }
    for (const std::string& queue : entries) {
        std::string entry = queueDirPath(queue.c_str());
        if (!isDirectory(hostPath(entry))) {
            NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "R_VDev", nullptr, entry.c_str());
            users++;
            continue;
        }
        // A half-made or half-removed queue holds no jobs for the device;
        // the next mkvntque or rmvntque of its name clears it.
        if (!isOrphanQueue(queue.c_str()))
            users += queueKeepsDevice(queue.c_str(), device);
    }
    // A queue of the printcap files whose directory is not there.
    if (listed || missing)
        for (const std::string& queue : blocks)
            if (std::find(entries.begin(), entries.end(), queue) == entries.end())
                users += queueKeepsDevice(queue.c_str(), device);
    return users;
}

}  // namespace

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

// ---- form trees -------------------------------------------------------------------

std::string formValue(NodePtr* tree, const char* tag)
{
    std::string found;
    auto visit = [&](const char* t, const char* v) {
        if (tag != nullptr && std::strcmp(t, tag) == 0) {
            found = v;
            return false;
        }
        return true;
    };
    walkValues(tree, visit);
    return found;
}

bool definitionText(NodePtr* tree, std::string& text)
{
    text.clear();
    bool ok = true;
    auto visit = [&](const char* t, const char* v) {
        if (!isLineSafe(t) || std::strchr(t, '=') != nullptr || !isLineSafe(v) ||
            !checkLineText(v)) {
            ok = false;
            return false;
        }
        text += t;
        text += '=';
        text += v;
        text += '\n';
        return true;
    };
    walkValues(tree, visit);
    return ok;
}

// ---- definition files ------------------------------------------------------------

int writeDefinitionFile(const char* path, NodePtr* tree)
{
    if (tree == nullptr || tree->kind != MENU) {
        NLSShow(msg::VNTBadPointer, MESSAGE_ERROR, "Q_D_I", nullptr, tree ? tree->kind : 0);
        return -1;
    }
    std::string text;
    if (!definitionText(tree, text))
        return -1;
    ReplaceResult r = rewriteStoreFile(path, text);
    if (r == REPLACE_REFUSED) {
        NLSShow(msg::VNTBadStoreFile, MESSAGE_ERROR, "Q_D_I", nullptr, path);
        return -1;
    }
    if (r != REPLACE_DONE) {
        int err = errno;
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "Q_D_I", nullptr, path);
        ShowWriteFailure(path, err, MESSAGE_ERROR, "Q_D_I");
        return -1;
    }
    return 0;
}

int readKeyValue(const char* path, const char* tag, std::string& value)
{
    std::string text;
    CheckedRead r = readDefinition(path, text, false);
    // Without a management server an unreadable file is no news.
    if (r != CHECKED_READ) {
        if (r != CHECKED_REFUSED && !RunsServerless())
            NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "G_T_V", nullptr, path);
        return -1;
    }
    bool found = false;
    definitionLines(text, [&](const std::string& t, const std::string& v) {
        if (tag != nullptr && t == tag) {
            value = v;
            found = true;
            return false;
        }
        return true;
    });
    return found ? 0 : -1;
}

int readKeyValue(const char* path, const char* tag, char* buffer, size_t size)
{
    std::string value;
    if (readKeyValue(path, tag, value) != 0)
        return -1;
    if (buffer != nullptr && size > 0) {
        std::strncpy(buffer, value.c_str(), size - 1);
        buffer[size - 1] = '\0';
    }
    return 0;
}

int loadDefinitionFile(const char* path)
{
    std::string text;
    CheckedRead r = readDefinition(path, text, false);
    if (r != CHECKED_READ) {
        if (r != CHECKED_REFUSED)
            NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "Show_V", nullptr, path);
        return -1;
    }
    definitionLines(text, [&](const std::string& t, const std::string& v) {
        ParamListAdd(t.c_str(), v.c_str());
        return true;
    });
    return 0;
}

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

// ---- devices ------------------------------------------------------------------------

int createVirtualDevice(NodePtr* tree)
{
    const char* dirs[2] = {SPOOL_ROOT, DEVICE_DIR};
    for (const char* dir : dirs)
        if (fileTypeOf(dir) != FileType::Directory && makeSpoolDirectory(dir) != 0)
            return -1;
    std::string device = formValue(tree, "device_name");
    if (!checkStoreName(device.c_str()))
        return -1;
    StoreLock lock;
    if (!lock.ok())
        return -1;
    // What a device command cut short left is cleared before the name is
    // looked at.
    putDevicesInOrder();
    std::string path = deviceFilePath(device.c_str());
    if (exists(hostPath(path))) {
        // The device is there: its node is made again where a reboot took
        // it, before the duplicate is refused. A file that is no device as
        // the commands write it is named (rmvntdev removes it).
        if (repairDeviceNode(device.c_str()) == NodeRepair::NoDevice)
            NLSShow(msg::VNTBadStoreFile, MESSAGE_ERROR, "Cr_V_Dev", nullptr, path.c_str());
        NLSShow(msg::VNTPathExists, MESSAGE_ERROR, "Cr_V_Dev", nullptr, path.c_str());
        return -1;
    }
    if (tree == nullptr || tree->kind != MENU) {
        NLSShow(msg::VNTBadPointer, MESSAGE_ERROR, "Q_D_I", nullptr, tree ? tree->kind : 0);
        return -1;
    }
    std::string text;
    if (!definitionText(tree, text))
        return -1;
    // Order: node, definition file, its boot entry. A cut leaves a node
    // (taken again by the next creation), a temporary name (cleared by the
    // next device command) and at most a device without its entry, which
    // the next device command writes; a failure takes back what this
    // creation made.
    std::string node = hostPath(deviceNodePath(device.c_str()));
    bool nodeThere =
        fileTypeOf(deviceNodePath(device.c_str()).c_str()) == FileType::CharacterDevice;
    if (makeDeviceNode(device.c_str()) != 0)
        return -1;
    auto undoNode = [&]() {
        if (!nodeThere)
            unlink(node.c_str());
    };
    // A device made meanwhile by another command is not overwritten.
    int err = 0;
    NewFile made = createStoreFile(path, text, err);
    if (made == NewFile::Exists) {
        NLSShow(msg::VNTPathExists, MESSAGE_ERROR, "Cr_V_Dev", nullptr, path.c_str());
        return -1;
    }
    if (made != NewFile::Made) {
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "Q_D_I", nullptr, path.c_str());
        ShowWriteFailure(path.c_str(), err, MESSAGE_ERROR, "Q_D_I");
        undoNode();
        return -1;
    }
    if (writeBootEntry(device.c_str()) != 0) {
        UniqueFd devices(openStoreDirectory(DEVICE_DIR));
        if (devices.valid())
            unlinkat(devices.get(), device.c_str(), 0);
        undoNode();
        return -1;
    }
    return 0;
}

int changeVirtualDevice(NodePtr* tree)
{
    std::string device = formValue(tree, "device_name");
    if (!checkStoreName(device.c_str()))
        return -1;
    StoreLock lock;
    if (!lock.ok())
        return -1;
    putDevicesInOrder();
    std::string path = deviceFilePath(device.c_str());
    if (!exists(hostPath(path))) {
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "C_V", nullptr, path.c_str());
        return -1;
    }
    // A changed device has its node and the node's boot entry, which a
    // reboot or an older release may have left it without; an entry it has
    // stays as it is: it says how the node is made (an administrator may
    // have edited it).
    if (repairDeviceNode(device.c_str()) == NodeRepair::Failed ||
        (!hasBootEntry(device.c_str()) && writeBootEntry(device.c_str()) != 0))
        return -1;
    return writeDefinitionFile(path.c_str(), tree);
}

int removeVirtualDevice(const char* name)
{
    if (!checkStoreName(name))
        return -1;
    StoreLock lock;
    if (!lock.ok())
        return -1;
    putDevicesInOrder();
    if (checkPrintcapFiles() != 0 || deviceUsers(name) != 0) {
        NLSShow(msg::VNTDeviceRemovedError, MESSAGE_ERROR, "R_VDev", nullptr, name);
        return -1;
    }
    // Order: boot entry, then definition file. A cut between leaves the
    // device without its entry, which the next device command writes
    // again; a definition file that does not go gets its entry back. The
    // node stays until the next boot.
    std::string path = deviceFilePath(name);
    UniqueFd devices(openStoreDirectory(DEVICE_DIR));
    struct stat st;
    if (!devices.valid() || fstatat(devices.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        NLSShow(msg::VNTUnLinkErr, MESSAGE_ERROR, "R_VDev", nullptr, path.c_str());
        return -1;
    }
    std::string entry;
    if (removeBootEntry(name, &entry) != 0)
        return -1;
    if (unlinkat(devices.get(), name, 0) != 0) {
        NLSShow(msg::VNTUnLinkErr, MESSAGE_ERROR, "R_VDev", nullptr, path.c_str());
        if (!entry.empty())
            putBootEntryBack(name, entry);
        return -1;
    }
    return 0;
}

int showVirtualDevice(const char* name)
{
    ParamListFree();
    if (!checkStoreName(name))
        return -1;
    repairDeviceNode(name);
    return loadDefinitionFile(deviceFilePath(name).c_str());
}

// ---- queues ------------------------------------------------------------------------

bool isOrphanQueue(const char* name)
{
    return virtualQueueExists(name) && printcapTrace(name) == NO_BLOCK;
}

int putQueueInOrder(const char* name)
{
    StoreLock lock;
    if (!lock.ok())
        return QUEUE_LEFT;
    return recoverQueue(name);
}

int removeQueueDirectory(const char* queue)
{
    return isStoreName(queue) && deleteQueueDirectory(queue) == QueueDir::Gone ? 0 : -1;
}

bool deviceDefinitionUsable(const char* device)
{
    return isStoreName(device) && validDefinition(deviceFilePath(device), "device_name", device);
}

bool queueDefinitionUsable(const char* queue, bool quiet)
{
    std::string text;
    return isStoreName(queue) && readOwnQueueDefinition(queue, text, quiet);
}

int createVirtualQueue(NodePtr* tree)
{
    if (fileTypeOf(SPOOL_ROOT) != FileType::Directory) {
        NLSShow(msg::VNTPathError, MESSAGE_ERROR, "CR_V_Que", nullptr, SPOOL_ROOT);
        return -1;
    }
    if (fileTypeOf(QUEUE_DIR) != FileType::Directory && makeSpoolDirectory(QUEUE_DIR) != 0)
        return -1;
    std::string queue = formValue(tree, "queue_name");
    if (!checkStoreName(queue.c_str()) || !checkStoreName(formValue(tree, "device_name").c_str()) ||
        !checkAliasList(formValue(tree, "aliases_list").c_str()) ||
        !checkDescription(formValue(tree, "printer_desc").c_str()))
        return -1;
    std::string text;
    if (tree == nullptr || tree->kind != MENU) {
        NLSShow(msg::VNTBadPointer, MESSAGE_ERROR, "Q_D_I", nullptr, tree ? tree->kind : 0);
        return -1;
    }
    if (!definitionText(tree, text))
        return -1;
    StoreLock lock;
    if (!lock.ok() || checkPrintcapFiles() != 0)
        return -1;
    // What a command on the name cut short left is finished or undone first.
    if (recoverQueue(queue.c_str()) == QUEUE_LEFT)
        return -1;
    std::string dir = queueDirPath(queue.c_str());
    // Anything of the queue in the printcap files, whole or edited by hand,
    // makes the name taken.
    bool block = printcapTrace(queue.c_str()) != NO_BLOCK;
    bool orphan = exists(hostPath(dir)) && !block;
    if (block && exists(hostPath(dir))) {
        NLSShow(msg::VNTPathExists, MESSAGE_ERROR, "CR_V_Que", nullptr, dir.c_str());
        return -1;
    }
    // A block whose queue directory is gone is cleared by rmvntque.
    QueueNameState state = block ? QueueNameState::Taken : newQueueNameState(queue.c_str());
    if (state == QueueNameState::Taken)
        NLSShow(msg::VNTQueueInUse, MESSAGE_ERROR, "CR_V_Que", nullptr, queue.c_str());
    if (state != QueueNameState::Free)
        return -1;
    // The queue prints through its device's node: one that a reboot took
    // away is made again.
    std::string device = formValue(tree, "device_name");
    if (virtualDeviceExists(device.c_str()) &&
        repairDeviceNode(device.c_str()) == NodeRepair::Failed)
        return -1;
    // A directory without a block was left by a creation or removal that
    // was killed; no spooler entry leads to it, so it goes.
    if (orphan && deleteQueueDirectory(queue.c_str()) != QueueDir::Gone)
        return -1;
    // Order: directory, definition file, printcap blocks, reread. Until
    // the block is in /etc/printcap the queue is an orphan directory that
    // the next mkvntque or rmvntque of its name clears; a queue whose
    // reread did not happen is read by the next look at its name.
    if (makeSpoolDirectory(dir.c_str()) != 0)
        return -1;
    std::string file = queueFilePath(queue.c_str());
    auto undo = [&]() {
        UniqueFd parent(openStoreDirectory(QUEUE_DIR));
        UniqueFd made(parent.valid() ? openStoreSubdirectory(parent.get(), queue.c_str()) : -1);
        if (made.valid())
            unlinkat(made.get(), ("." + queue).c_str(), 0);
        if (parent.valid())
            unlinkat(parent.get(), queue.c_str(), AT_REMOVEDIR);
    };
    int err = 0;
    if (createStoreFile(file, text, err) != NewFile::Made) {
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "Q_D_I", nullptr, file.c_str());
        ShowWriteFailure(file.c_str(), err, MESSAGE_ERROR, "Q_D_I");
        undo();
        return -1;
    }
    if (addPrintcapEntries(queue.c_str(), tree) != 0) {
        // A block that made it into /etc/printcap before printcap.local
        // failed goes again, so no file names a queue that is not there;
        // a block that cannot go keeps its directory, a whole queue.
        if (removePrintcapEntries(queue.c_str()) == 0)
            undo();
        return -1;
    }
    spoolerReread();
    return 0;
}

int changeVirtualQueue(NodePtr* tree)
{
    std::string queue = formValue(tree, "queue_name");
    if (!checkStoreName(queue.c_str()))
        return -1;
    StoreLock lock;
    if (!lock.ok() || checkPrintcapFiles() != 0 || recoverQueue(queue.c_str()) == QUEUE_LEFT)
        return -1;
    std::string path = queueFilePath(queue.c_str());
    // The definition as the commands wrote it, of this queue; what it had
    // before the change is put back should the change fail.
    std::string oldText, storedDevice;
    if (!readOwnQueueDefinition(queue.c_str(), oldText, false) ||
        !definitionValue(oldText, "device_name", storedDevice)) {
        NLSShow(msg::VNT_tag_value_error, MESSAGE_ERROR, "Ch_V_Q", nullptr, "device_name");
        return -1;
    }
    std::string device = formValue(tree, "device_name");
    bool replace = storedDevice != device;
    if (!replace) {
        // A file without an alias line had no aliases.
        std::string storedAliases;
        definitionValue(oldText, "aliases_list", storedAliases);
        replace = storedAliases != formValue(tree, "aliases_list");
    }
    if (!replace)
        return writeDefinitionFile(path.c_str(), tree);
    // Everything that can refuse the change does before anything changes:
    // a block edited by hand, the new device's node.
    if (checkPrintcapBlocks(queue.c_str(), true) != 0 ||
        (device != storedDevice && virtualDeviceExists(device.c_str()) &&
         repairDeviceNode(device.c_str()) == NodeRepair::Failed))
        return -1;
    // Order, while the queue is stopped: printcap blocks, definition file.
    // A cut anywhere leaves the record, and the next command makes the
    // blocks follow the definition file and starts the queue as it was;
    // a failure puts the blocks and the file back.
    bool written = false;
    if (replacePrintcapEntry(tree, [&]() {
            written = writeDefinitionFile(path.c_str(), tree) == 0;
            return written ? 0 : -1;
        }) == 0)
        return 0;
    if (written)
        rewriteStoreFile(path, oldText);
    return -1;
}

int removeVirtualQueue(const char* name)
{
    if (!checkStoreName(name))
        return -1;
    StoreLock lock;
    if (!lock.ok() || checkPrintcapFiles() != 0)
        return -1;
    // A removal cut short after its printcap step is completed here; a
    // change cut short whose definition file is gone is removed with the
    // queue.
    QueueRecovery recovered = recoverQueue(name, true);
    if (recovered == QUEUE_REMOVED)
        return 0;
    if (recovered == QUEUE_LEFT)
        return -1;
    // A block edited by hand, or one that another entry includes, cannot
    // be taken out: refused before anything changes, the queue as it was.
    if (checkPrintcapBlocks(name, false) != 0 || checkPrintcapInclusions(name, nullptr) != 0)
        return -1;
    bool block = printcapHasBlock(name);
    bool dir = virtualQueueExists(name);
    if (!block && !dir) {
        // The record of a change whose queue is gone goes alone.
        if (queueHasRecord(name)) {
            removeQueueRecord(name);
            return 0;
        }
        NLSShow(msg::VNTModifyError, MESSAGE_ERROR, "R_P", nullptr, PRINTCAP_FILE);
        return -1;
    }
    // So is a directory that cannot go, or one not as the commands made it.
    QueueDir can = dir ? queueDirectoryCanGo(name) : QueueDir::Gone;
    if (can == QueueDir::Failed)
        NLSShow(msg::VNTUnLinkErr, MESSAGE_ERROR, "R_VDev", nullptr, queueDirPath(name).c_str());
    if (can != QueueDir::Gone)
        return -1;
    // Order: record, queue down, blocks out of the printcap files
    // (printcap.local first), the spooler rereads, the queue directory goes
    // (the record last). A cut anywhere leaves the record or an orphan
    // directory, which the next command finishes or undoes.
    if (block) {
        // Only a queue the spooler runs from its directory can hold jobs
        // and is taken down; a block it never read (or without directory)
        // just goes.
        SpoolerAnswer known = dir ? spoolerKnowsQueue(name) : SpoolerAnswer::Unknown;
        if (known == SpoolerAnswer::NotAsked || known == SpoolerAnswer::Unreadable)
            return -1;
        if (known == SpoolerAnswer::Known) {
            std::string definition;
            QueueRecord record;
            if (takeQueueDown(name) != 0)
                return -1;
            bool recorded = readQueueRecord(name, record) == RECORD_READ;
            bool kept = readDefinition(queueFilePath(name).c_str(), definition, true) == CHECKED_READ;
            spoolerReread();
            QueueDir gone = deleteQueueDirectory(name);
            if (gone == QueueDir::Gone)
                return 0;
            // Something else in the directory's place is left alone, and
            // so is the record, for the administrator to look at.
            if (gone == QueueDir::Refused)
                return -1;
            // The directory did not go after all: the queue comes back whole.
            MessageHold hold;
            int err = 0;
            if (kept && !exists(hostPath(queueFilePath(name))))
                createStoreFile(queueFilePath(name), definition, err);
            if (recorded)
                restoreQueueFromRecord(name, record);
            return -1;
        }
        if (removePrintcapEntries(name) != 0)
            return -1;
    } else {
        // Nothing to write, but under the printcap lock this clears the
        // temporary file of a creation killed at its printcap rewrite.
        removePrintcapEntries(name);
    }
    // LPRng may still answer from a printcap that had the block.
    spoolerReread();
    return deleteQueueDirectory(name) == QueueDir::Gone ? 0 : -1;
}

int showVirtualQueue(const char* name)
{
    ParamListFree();
    if (!checkStoreName(name))
        return -1;
    putQueueInOrder(name);
    return loadDefinitionFile(queueFilePath(name).c_str());
}

// ---- listing ----------------------------------------------------------------------

bool isThisType(const char* name, int type)
{
    switch (type) {
    case ANY_FILE:
        return true;
    case DEVICE_TYPE:
        return deviceDefinitionUsable(name);
    case QUEUE_TYPE:
        return isDirectory(hostPath(queueDirPath(name))) &&
               validDefinition(queueFilePath(name), "queue_name", name) && !queueNameIsFree(name);
    case PDD_TYPE:
        return std::strstr(name, ".b") != nullptr;
    default:
        std::printf("ERROR: An invalid file type has been passed to isThisType.  (%d)\n", type);
        return false;
    }
}

StringVector* listDirectoryOfType(const char* directory, int type)
{
    StringVector* names = nullptr;
    if (!StringVectorCreate(&names))
        return nullptr;
    std::vector<std::string> entries;
    if (!directoryEntries(directory, entries)) {
        StringVectorFree(&names);
        return nullptr;
    }
    for (const std::string& name : entries) {
        if (name[0] == '.' || name.size() < 2 || !isThisType(name.c_str(), type))
            continue;
        if (!StringVectorAdd(names, name.c_str())) {
            StringVectorFree(&names);
            return nullptr;
        }
    }
    StringVectorSort(names);
    return names;
}

StringVector* listVirtualDevices()
{
    // What a device command cut short left is cleared (for root) before
    // the devices are listed: under the store lock, so that nothing being
    // made is taken for it.
    StoreLock lock;
    if (!lock.ok())
        return nullptr;
    putDevicesInOrder();
    return listDirectoryOfType(DEVICE_DIR, DEVICE_TYPE);
}

StringVector* listVirtualQueues()
{
    // What a command cut short left of a queue is finished or undone (or,
    // for a user who cannot, said) before the queue is listed.
    StoreLock lock;
    if (!lock.ok())
        return nullptr;
    // A printcap file the rule refuses is named, and nothing is listed:
    // the spooler would be asked about queues it reads from that file.
    if (checkPrintcapFiles() != 0)
        return nullptr;
    std::vector<std::string> names = queueRecordNames();
    directoryEntries(QUEUE_DIR, names);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& name : names)
        if (name[0] != '.')
            recoverQueue(name.c_str());
    return listDirectoryOfType(QUEUE_DIR, QUEUE_TYPE);
}

namespace {

// The names a removal offers: the store names among all (but skip), each
// once, sorted; null when the vector cannot be made.
StringVector* removableNames(std::vector<std::string> all, const char* skip)
{
    StringVector* names = nullptr;
    if (!StringVectorCreate(&names))
        return nullptr;
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (const std::string& name : all) {
        if (name.size() < 2 || !isStoreName(name.c_str()) || (skip != nullptr && name == skip))
            continue;
        if (!StringVectorAdd(names, name.c_str())) {
            StringVectorFree(&names);
            return nullptr;
        }
    }
    StringVectorSort(names);
    return names;
}

}  // namespace

StringVector* listRemovableDevices()
{
    StoreLock lock;
    if (!lock.ok())
        return nullptr;
    putDevicesInOrder();
    std::vector<std::string> all;
    directoryEntries(DEVICE_DIR, all);
    return removableNames(all, DEVICE_DIR_MARKER);
}

StringVector* listRemovableQueues()
{
    StoreLock lock;
    if (!lock.ok())
        return nullptr;
    // With the queues that are only the record of a change cut short.
    std::vector<std::string> all = printcapBlockQueues();
    directoryEntries(QUEUE_DIR, all);
    for (const std::string& name : queueRecordNames())
        all.push_back(name);
    return removableNames(all, nullptr);
}

StringVector* listPrinterDefinitions()
{
    std::string dir = std::string(InstallRootPrefix()) + "/usr/corvane" + "/etc/pdd/bin";
    return listDirectoryOfType(dir.c_str(), PDD_TYPE);
}

int makeDeviceDirMarker()
{
    UniqueFd dir(openStoreDirectory(DEVICE_DIR));
    UniqueFd fd(dir.valid() ? openat(dir.get(), DEVICE_DIR_MARKER,
                                     O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666)
                            : -1);
    return fd.valid() && fchmod(fd.get(), 0666) == 0 ? 0 : -1;
}
