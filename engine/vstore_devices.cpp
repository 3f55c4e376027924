// The store's devices: each a definition file of vir_devices with its
// device node and boot entry, made, changed and removed (a device that a
// queue uses, or may, stays).
#include "engine/vstore.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/device_boot.h"
#include "engine/device_recovery.h"
#include "engine/printcap.h"
#include "engine/queue_folder.h"
#include "engine/store_dirs.h"
#include "engine/store_lock.h"
#include "engine/vstore_files.h"
#include "engine/vstore_parts.h"
#include "model/nodes.h"
#include "runtime/nls.h"
#include "runtime/param_list.h"
#include "runtime/unique_fd.h"

using namespace vstore;

namespace {

// Whether a queue keeps the device: its definition names it, or cannot
// be read (a queue whose definition is missing, moved aside, a link, a
// FIFO, another owner's or another queue's may name it). 1 after a
// message, else 0.
int queueKeepsDevice(const char* queue, const char* device)
{
    std::string text, used;
    // A name the commands cannot have made has no definition to read.
    std::optional<StoreName> name = StoreName::tested(queue);
    bool read = name && queueDefinitionUsable(QueueFolder(std::move(*name)), text, false);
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
    std::string text;
    if (!menuDefinitionText(tree, text))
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
    std::optional<StoreName> checked = StoreName::checked(name);
    if (!checked)
        return -1;
    const StoreName& device = *checked;
    StoreLock lock;
    if (!lock.ok())
        return -1;
    putDevicesInOrder();
    if (checkPrintcapFiles() != 0 || deviceUsers(device.c_str()) != 0) {
        NLSShow(msg::VNTDeviceRemovedError, MESSAGE_ERROR, "R_VDev", nullptr, device.c_str());
        return -1;
    }
    // Order: boot entry, then definition file. A cut between leaves the
    // device without its entry, which the next device command writes
    // again; a definition file that does not go gets its entry back. The
    // node stays until the next boot.
    std::string path = deviceFilePath(device.c_str());
    UniqueFd devices(openStoreDirectory(DEVICE_DIR));
    struct stat st;
    if (!devices.valid() || fstatat(devices.get(), device.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        NLSShow(msg::VNTUnLinkErr, MESSAGE_ERROR, "R_VDev", nullptr, path.c_str());
        return -1;
    }
    std::string entry;
    if (removeBootEntry(device, &entry) != 0)
        return -1;
    if (unlinkat(devices.get(), device.c_str(), 0) != 0) {
        NLSShow(msg::VNTUnLinkErr, MESSAGE_ERROR, "R_VDev", nullptr, path.c_str());
        if (!entry.empty())
            putBootEntryBack(device, entry);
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

bool deviceDefinitionUsable(const char* device)
{
    return isStoreName(device) && validDefinition(deviceFilePath(device), "device_name", device);
}

int makeDeviceDirMarker()
{
    UniqueFd dir(openStoreDirectory(DEVICE_DIR));
    if (!dir.valid())
        return -1;
    const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd fd(openat(dir.get(), DEVICE_DIR_MARKER, flags | O_CREAT | O_EXCL, 0644));
    struct stat st;
    // One already there is opened only when it is a regular file, so that
    // no device or FIFO in its place is opened; and it is changed only with
    // a single link, so that no other file's mode or owner changes with it.
    if (!fd.valid() && errno == EEXIST &&
        fstatat(dir.get(), DEVICE_DIR_MARKER, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        fd.reset(openat(dir.get(), DEVICE_DIR_MARKER, flags));
    return fd.valid() && fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                   (geteuid() != 0 || fchown(fd.get(), 0, 0) == 0) && fchmod(fd.get(), 0644) == 0
               ? 0
               : -1;
}
