// The store's queues: each a directory of vir_queues (the spooler's
// account's, reached through descriptors) holding its definition file,
// made, changed and removed with its printcap blocks; what a command on a
// queue cut short is finished or undone first.
#include "engine/vstore.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/device_boot.h"
#include "engine/printcap.h"
#include "engine/queue_record.h"
#include "engine/spooler.h"
#include "engine/store_dirs.h"
#include "engine/store_lock.h"
#include "engine/vstore_files.h"
#include "engine/vstore_parts.h"
#include "model/nodes.h"
#include "runtime/message_hold.h"
#include "runtime/nls.h"
#include "runtime/param_list.h"
#include "runtime/unique_fd.h"

using namespace vstore;

namespace {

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

}  // namespace

bool vstore::readOwnQueueDefinition(const char* queue, std::string& text, bool quiet)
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
    if (!menuDefinitionText(tree, text))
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
