// The virtual device and queue store.
//
// Layout (directories mode 0755, owned by "lp" when /usr/corvane/etc/redhat7
// is a regular file, else by "daemon"):
//   /var/spool/corvane/                      spool root
//   /var/spool/corvane/vir_devices/<device>  device definition file
//   /var/spool/corvane/vir_queues/<queue>/   queue directory (the queue's spool directory)
//   /var/spool/corvane/vir_queues/<queue>/.<queue>   queue definition file
//   /var/spool/corvane/vir_queues/<queue>/.<queue>.unfinished
//                                            record of a change or removal under
//                                            way (engine/queue_record.cpp)
//
// Definition file: one "tag=value\n" line per tagged value of the form tree,
// depth first in item order (lists: the selected item's value; strings: the
// text; numbers: the value text); no header, no quoting. A file is a valid
// definition of N when it is a regular file of 1 to 4,999 bytes whose first
// "device_name" (devices) or "queue_name" (queues) line holds N.
//
// Every creation, change and removal holds the store lock (flock on the
// spool root). A queue counts as made once its block is in a printcap file:
// a queue directory without one is an orphan that a killed mkvntque or
// rmvntque left; mkvntque of its name clears it and starts afresh, rmvntque
// removes it, rmvntdev does not count it as a user of its device. A block
// without its directory is removed by rmvntque.
#include "engine/vstore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/device_boot.h"
#include "engine/printcap.h"
#include "engine/queue_record.h"
#include "engine/server_link.h"
#include "engine/spooler.h"
#include "engine/vstore_files.h"
#include "model/nodes.h"
#include "runtime/file_replace.h"
#include "runtime/install_paths.h"
#include "runtime/message_hold.h"
#include "runtime/nls.h"
#include "runtime/param_list.h"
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

// Temporary files of createFileExclusive: "<dir>/.new.<name>.XXXXXX".
const char* const kNewPrefix = ".new.";

// What became of a new file.
enum class NewFile { Failed = -1, Made = 0, Exists = 1 };

// Puts a new file at path with the text, all or nothing; Exists when
// something is already there, Failed on another failure (err tells why).
NewFile createFileExclusive(const std::string& path, const std::string& text, int& err)
{
    size_t slash = path.rfind('/');
    std::string tmpl = path.substr(0, slash + 1) + kNewPrefix + path.substr(slash + 1) + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    err = 0;
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return NewFile::Failed;
    }
    // The store's files are root's whoever runs the command: a member of
    // the command's group (a set-uid run) keeps no group of his own on them.
    bool ok = WriteAllToFd(fd, text) && fchmod(fd, 0644) == 0 &&
              (geteuid() != 0 || fchown(fd, 0, 0) == 0) && fsync(fd) == 0;
    if (!ok)
        err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    NewFile result = NewFile::Failed;
    if (ok) {
        if (link(name.data(), path.c_str()) == 0)
            result = NewFile::Made;
        else if (errno == EEXIST)
            result = NewFile::Exists;
        else
            err = errno;
    }
    unlink(name.data());
    return result;
}

// Removes the temporary files that killed writers left in a store
// directory: those of createFileExclusive and of the rewrites of its files
// (".<name>.XXXXXX"). Only under the store lock, which every writer there
// holds.
void removeStaleTemporaries(const std::string& dir)
{
    RemoveStaleTemporaries(dir, [](const char* name) {
        size_t n = std::strlen(name);
        return n >= 9 && name[0] == '.' && name[n - 7] == '.' &&
               IsTemporaryName(name, std::string(name, n - 6));
    });
}

// The store lock: held while a device or queue is created, changed or
// removed, so that no command sees another's half-made queue as an orphan.
// It lives on the spool root; without a spool root there is nothing to
// guard.
// Nested locks (a lister called while a change holds the lock) take it once.
class StoreLock {
public:
    StoreLock()
    {
        if (depth_++ > 0)
            return;
        fd_ = open(hostPath(SPOOL_ROOT).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~StoreLock()
    {
        if (--depth_ > 0)
            return;
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    static int fd_;
    static int depth_;
};
int StoreLock::fd_ = -1;
int StoreLock::depth_ = 0;

// Reads the tag=value lines of a file; each line is cut at 1,023 characters
// as the readers always did. False when the file cannot be opened.
template <typename Line>
bool readDefinitionLines(const std::string& path, Line line)
{
    FILE* f = std::fopen(path.c_str(), "re");
    if (f == nullptr)
        return false;
    char buf[1024];
    while (std::fgets(buf, sizeof buf, f) != nullptr) {
        size_t n = std::strlen(buf);
        if (n > 0 && buf[n - 1] == '\n')
            buf[--n] = '\0';
        char* eq = std::strchr(buf, '=');
        std::string tag = eq ? std::string(buf, (size_t)(eq - buf)) : std::string(buf);
        std::string value = eq ? std::string(eq + 1) : std::string();
        if (tag.empty())
            continue;
        if (!line(tag, value))
            break;
    }
    std::fclose(f);
    return true;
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

// Makes one store directory; a shared directory made meanwhile by another
// command counts as made.
int makeStoreDirectory(const char* path, bool shared)
{
    std::string real = hostPath(path);
    if (mkdir(real.c_str(), 0755) != 0) {
        if (shared && errno == EEXIST && isDirectory(real))
            return 0;
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "C_V", nullptr, path);
        return -1;
    }
    struct stat marker;
    bool lp = lstat(hostPath(LP_OWNER_MARKER).c_str(), &marker) == 0 && S_ISREG(marker.st_mode);
    const char* user = lp ? "lp" : "daemon";
    struct passwd* pw = getpwnam(user);
    if (pw == nullptr) {
        rmdir(real.c_str());
        NLSShow(msg::VNTPasswdError, MESSAGE_ERROR, "Cr_V_Dir", nullptr, user);
        return -1;
    }
    if (chown(real.c_str(), pw->pw_uid, pw->pw_gid) != 0 || chmod(real.c_str(), 0755) != 0) {
        rmdir(real.c_str());
        NLSShow(msg::VNTOwnership, MESSAGE_ERROR, "Cr_V_Dir", nullptr, path);
        return -1;
    }
    return 0;
}

bool validDefinition(const std::string& logical, const char* tag, const char* name)
{
    std::string path = hostPath(logical);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 1 ||
        st.st_size >= DEFINITION_FILE_LIMIT)
        return false;
    std::string value;
    return readKeyValue(logical.c_str(), tag, value) == 0 && value == name;
}

// The names in a directory but "." and ".."; false when it cannot be read.
bool directoryEntries(const std::string& dir, std::vector<std::string>& names)
{
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return false;
    while (struct dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    return true;
}

// Deletes the queue directory and everything in it: the spooler's files
// first, then the definition file, then the record of the removal, then
// the directory, so that a cut leaves what the next command recognises.
int deleteQueueDirectory(const char* queue)
{
    std::string dir = hostPath(queueDirPath(queue));
    std::string definition = "." + std::string(queue);
    std::string record = definition + ".unfinished";
    auto rank = [&](const std::string& name) {
        return name == definition ? 1 : name == record ? 2 : 0;
    };
    for (int round = 0; round < 5; round++) {
        std::vector<std::string> names;
        if (!directoryEntries(dir, names)) {
            if (errno == ENOENT)
                return 0;
            NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "R_VQue", nullptr,
                    queueDirPath(queue).c_str());
            return -1;
        }
        std::stable_sort(names.begin(), names.end(),
                         [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
        bool failed = false;
        for (const std::string& name : names) {
            std::string entry = dir + "/" + name;
            if (unlink(entry.c_str()) != 0 && errno != ENOENT &&
                !(errno == EISDIR && rmdir(entry.c_str()) == 0)) {
                failed = true;
                break;
            }
        }
        if (failed) {
            NLSShow(msg::VNTUnLinkErr, MESSAGE_ERROR, "R_VDev", nullptr, queueDirPath(queue).c_str());
            return -1;
        }
        if (rmdir(dir.c_str()) == 0)
            return 0;
        if (errno != ENOTEMPTY && errno != EEXIST)
            break;
        // The spooler may still be writing its status files; try again.
        usleep(200000);
    }
    NLSShow(msg::VNTUnLinkErr, MESSAGE_ERROR, "R_VDev", nullptr, queueDirPath(queue).c_str());
    return -1;
}

// Whether the queue directory can go, checked before anything changes: it
// and the folder of queues take writes, it is no mount point, and what it
// holds are files or empty directories of its own file system.
bool queueDirectoryCanGo(const char* queue)
{
    std::string dir = hostPath(queueDirPath(queue));
    std::string parent = hostPath(QUEUE_DIR);
    struct stat d, p;
    if (lstat(dir.c_str(), &d) != 0)
        return errno == ENOENT;
    std::vector<std::string> names;
    bool ok = S_ISDIR(d.st_mode) && lstat(parent.c_str(), &p) == 0 && p.st_dev == d.st_dev &&
              access(parent.c_str(), W_OK) == 0 && access(dir.c_str(), W_OK) == 0 &&
              directoryEntries(dir, names);
    for (size_t i = 0; ok && i < names.size(); i++) {
        std::string entry = dir + "/" + names[i];
        struct stat e;
        std::vector<std::string> inner;
        if (lstat(entry.c_str(), &e) == 0 && S_ISDIR(e.st_mode))
            ok = e.st_dev == d.st_dev && access(entry.c_str(), W_OK) == 0 &&
                 directoryEntries(entry, inner) && inner.empty();
    }
    return ok;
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
    ReplaceResult r = ReplaceFile(
        hostPath(path),
        [&](const std::string&, bool, std::string& content) {
            content = text;
            return true;
        },
        ReplaceOptions{true, 0644, true, 0, 0});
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
    bool found = false;
    bool opened = readDefinitionLines(hostPath(path), [&](const std::string& t, const std::string& v) {
        if (tag != nullptr && t == tag) {
            value = v;
            found = true;
            return false;
        }
        return true;
    });
    // Without a management server an unreadable file is no news.
    if (!opened) {
        if (!RunsServerless())
            NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "G_T_V", nullptr, path);
        return -1;
    }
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
    bool opened = readDefinitionLines(hostPath(path), [&](const std::string& t, const std::string& v) {
        ParamListAdd(t.c_str(), v.c_str());
        return true;
    });
    if (!opened) {
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "Show_V", nullptr, path);
        return -1;
    }
    return 0;
}

int makeSpoolDirectory(const char* path)
{
    return makeStoreDirectory(path, false);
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
        if (fileTypeOf(dir) != FileType::Directory && makeStoreDirectory(dir, true) != 0)
            return -1;
    std::string device = formValue(tree, "device_name");
    if (!checkStoreName(device.c_str()))
        return -1;
    StoreLock lock;
    removeStaleTemporaries(hostPath(DEVICE_DIR));
    // An entry without its device is what a creation or removal cut short
    // left; it goes before the name is looked at.
    removeLoneBootEntries();
    std::string path = deviceFilePath(device.c_str());
    if (exists(hostPath(path))) {
        // The device is there: its node is made again where a reboot took
        // it, before the duplicate is refused.
        if (repairDeviceNode(device.c_str()) != NodeRepair::Failed &&
            !exists(hostPath(bootEntryPath(device.c_str()))))
            writeBootEntry(device.c_str());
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
    // Order: node, its boot entry, definition file. A cut leaves a node
    // (taken again by the next creation) and at most an entry without its
    // device (removed by the next device command); a failure takes back
    // what this creation made.
    std::string node = hostPath(deviceNodePath(device.c_str()));
    bool nodeThere =
        fileTypeOf(deviceNodePath(device.c_str()).c_str()) == FileType::CharacterDevice;
    if (makeDeviceNode(device.c_str()) != 0)
        return -1;
    bool entryMade = false;
    auto undo = [&]() {
        if (entryMade)
            removeBootEntry(device.c_str());
        if (!nodeThere)
            unlink(node.c_str());
    };
    if (writeBootEntry(device.c_str(), &entryMade) != 0) {
        undo();
        return -1;
    }
    // A device made meanwhile by another command is not overwritten.
    int err = 0;
    NewFile made = createFileExclusive(hostPath(path), text, err);
    if (made == NewFile::Exists) {
        NLSShow(msg::VNTPathExists, MESSAGE_ERROR, "Cr_V_Dev", nullptr, path.c_str());
        return -1;
    }
    if (made != NewFile::Made) {
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "Q_D_I", nullptr, path.c_str());
        ShowWriteFailure(path.c_str(), err, MESSAGE_ERROR, "Q_D_I");
        undo();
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
    std::string path = deviceFilePath(device.c_str());
    if (!exists(hostPath(path))) {
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "C_V", nullptr, path.c_str());
        return -1;
    }
    // A changed device has its node and the node's boot entry, which a
    // reboot or an older release may have left it without.
    if (repairDeviceNode(device.c_str()) == NodeRepair::Failed ||
        writeBootEntry(device.c_str()) != 0)
        return -1;
    return writeDefinitionFile(path.c_str(), tree);
}

int removeVirtualDevice(const char* name)
{
    if (!checkStoreName(name))
        return -1;
    StoreLock lock;
    removeStaleTemporaries(hostPath(DEVICE_DIR));
    int failures = 0;
    std::string dir = hostPath(QUEUE_DIR);
    DIR* d = opendir(dir.c_str());
    if (d == nullptr && errno != ENOENT) {
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "R_VDev", nullptr, QUEUE_DIR);
        failures++;
    }
    if (d != nullptr) {
        std::vector<std::string> entries;
        while (struct dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                entries.push_back(e->d_name);
        closedir(d);
        for (const std::string& queue : entries) {
            std::string entry = queueDirPath(queue.c_str());
            if (!isDirectory(hostPath(entry))) {
                NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "R_VDev", nullptr, entry.c_str());
                failures++;
                continue;
            }
            // A half-made or half-removed queue holds no jobs for the
            // device; the next mkvntque or rmvntque of its name clears it.
            if (isOrphanQueue(queue.c_str()))
                continue;
            std::string used;
            if (readKeyValue(queueFilePath(queue.c_str()).c_str(), "device_name", used) != 0) {
                NLSShow(msg::VNT_tag_value_error, MESSAGE_INFO, "R_V_P", nullptr, "device_name");
                continue;
            }
            if (used == name) {
                NLSShow(msg::VNTDevInQueue, MESSAGE_INFO, "R_V_P", nullptr, name, queue.c_str());
                failures++;
            }
        }
    }
    if (failures == 0) {
        // Order: definition file, then the boot entry. A cut between leaves
        // an entry without its device, which the next device command
        // removes; the node stays until the next boot.
        std::string path = deviceFilePath(name);
        if (unlink(hostPath(path).c_str()) != 0) {
            NLSShow(msg::VNTUnLinkErr, MESSAGE_ERROR, "R_VDev", nullptr, path.c_str());
            return -1;
        }
        removeBootEntry(name);
        return 0;
    }
    NLSShow(msg::VNTDeviceRemovedError, MESSAGE_ERROR, "R_VDev", nullptr, name);
    return -1;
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
    return recoverQueue(name);
}

int removeQueueDirectory(const char* queue)
{
    return isStoreName(queue) ? deleteQueueDirectory(queue) : -1;
}

int createVirtualQueue(NodePtr* tree)
{
    if (fileTypeOf(SPOOL_ROOT) != FileType::Directory) {
        NLSShow(msg::VNTPathError, MESSAGE_ERROR, "CR_V_Que", nullptr, SPOOL_ROOT);
        return -1;
    }
    if (fileTypeOf(QUEUE_DIR) != FileType::Directory && makeStoreDirectory(QUEUE_DIR, true) != 0)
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
    QueueNameState state = block ? QueueNameState::Taken : queueNameState(queue.c_str());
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
    if (orphan && deleteQueueDirectory(queue.c_str()) != 0)
        return -1;
    // Order: directory, definition file, printcap blocks, reread. Until
    // the block is in /etc/printcap the queue is an orphan directory that
    // the next mkvntque or rmvntque of its name clears; a queue whose
    // reread did not happen is read by the next look at its name.
    if (makeStoreDirectory(dir.c_str(), false) != 0)
        return -1;
    std::string file = queueFilePath(queue.c_str());
    auto undo = [&]() {
        unlink(hostPath(file).c_str());
        rmdir(hostPath(dir).c_str());
    };
    int err = 0;
    if (createFileExclusive(hostPath(file), text, err) != NewFile::Made) {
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
    if (recoverQueue(queue.c_str()) == QUEUE_LEFT)
        return -1;
    std::string path = queueFilePath(queue.c_str());
    std::string storedDevice;
    if (readKeyValue(path.c_str(), "device_name", storedDevice) != 0) {
        NLSShow(msg::VNT_tag_value_error, MESSAGE_ERROR, "Ch_V_Q", nullptr, "device_name");
        return -1;
    }
    std::string device = formValue(tree, "device_name");
    bool replace = storedDevice != device;
    if (!replace) {
        // A file without an alias line had no aliases.
        std::string storedAliases;
        readKeyValue(path.c_str(), "aliases_list", storedAliases);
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
    std::string oldText;
    if (!ReadWholeFile(hostPath(path), oldText)) {
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "Ch_V_Q", nullptr, path.c_str());
        return -1;
    }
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
        ReplaceFile(
            hostPath(path),
            [&](const std::string&, bool, std::string& content) {
                content = oldText;
                return true;
            },
            ReplaceOptions{false, 0644, true, 0, 0});
    return -1;
}

int removeVirtualQueue(const char* name)
{
    if (!checkStoreName(name))
        return -1;
    StoreLock lock;
    // A removal cut short after its printcap step is completed here.
    QueueRecovery recovered = recoverQueue(name);
    if (recovered == QUEUE_REMOVED)
        return 0;
    if (recovered == QUEUE_LEFT)
        return -1;
    // A block edited by hand cannot be taken out: refused before anything
    // changes, the queue as it was.
    if (checkPrintcapBlocks(name, false) != 0)
        return -1;
    bool block = printcapHasBlock(name);
    bool dir = virtualQueueExists(name);
    if (!block && !dir) {
        NLSShow(msg::VNTModifyError, MESSAGE_ERROR, "R_P", nullptr, PRINTCAP_FILE);
        return -1;
    }
    // So is a directory that cannot go.
    if (dir && !queueDirectoryCanGo(name)) {
        NLSShow(msg::VNTUnLinkErr, MESSAGE_ERROR, "R_VDev", nullptr, queueDirPath(name).c_str());
        return -1;
    }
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
            bool recorded = readQueueRecord(name, record);
            ReadWholeFile(hostPath(queueFilePath(name)), definition);
            spoolerReread();
            if (deleteQueueDirectory(name) == 0)
                return 0;
            // The directory did not go after all: the queue comes back whole.
            MessageHold hold;
            int err = 0;
            if (!exists(hostPath(queueFilePath(name))))
                createFileExclusive(hostPath(queueFilePath(name)), definition, err);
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
    if (deleteQueueDirectory(name) != 0)
        return -1;
    return 0;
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
        return validDefinition(deviceFilePath(name), "device_name", name);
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
    DIR* d = opendir(hostPath(directory).c_str());
    if (d == nullptr) {
        StringVectorFree(&names);
        return nullptr;
    }
    std::vector<std::string> entries;
    while (struct dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            entries.push_back(e->d_name);
    closedir(d);
    for (const std::string& name : entries) {
        if (name.size() < 2 || !isThisType(name.c_str(), type))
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
    // Under the store lock: an entry without its device is what a command
    // cut short left, not one that is being made.
    StoreLock lock;
    if (geteuid() == 0)
        removeLoneBootEntries();
    return listDirectoryOfType(DEVICE_DIR, DEVICE_TYPE);
}

StringVector* listVirtualQueues()
{
    // What a command cut short left of a queue is finished or undone (or,
    // for a user who cannot, said) before the queue is listed.
    StoreLock lock;
    std::vector<std::string> names;
    directoryEntries(hostPath(QUEUE_DIR), names);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        if (name[0] != '.')
            recoverQueue(name.c_str());
    return listDirectoryOfType(QUEUE_DIR, QUEUE_TYPE);
}

StringVector* listRemovableQueues()
{
    StringVector* names = nullptr;
    if (!StringVectorCreate(&names))
        return nullptr;
    std::vector<std::string> all = printcapBlockQueues();
    if (DIR* d = opendir(hostPath(QUEUE_DIR).c_str())) {
        while (struct dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                all.push_back(e->d_name);
        closedir(d);
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (const std::string& name : all) {
        if (name.size() < 2 || !isStoreName(name.c_str()))
            continue;
        if (!StringVectorAdd(names, name.c_str())) {
            StringVectorFree(&names);
            return nullptr;
        }
    }
    StringVectorSort(names);
    return names;
}

StringVector* listPrinterDefinitions()
{
    std::string dir = std::string(InstallRootPrefix()) + "/usr/corvane" + "/etc/pdd/bin";
    return listDirectoryOfType(dir.c_str(), PDD_TYPE);
}

int makeDeviceDirMarker()
{
    std::string path = hostPath(std::string(DEVICE_DIR) + "/irix.device.DO.NOT.Delete");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    int rc = fchmod(fd, 0666);
    close(fd);
    return rc == 0 ? 0 : -1;
}
