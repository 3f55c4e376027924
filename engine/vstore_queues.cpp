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
#include "engine/queue_folder.h"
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
QueueDir openQueueDirectory(const QueueFolder& queue, UniqueFd& dir)
{
    bool parent = queue.queues() >= 0;
    if (parent)
        dir.reset(queue.openDirectory());
    if (dir.valid())
        return QueueDir::Open;
    if (errno == ENOENT)
        return QueueDir::Gone;
    bool refused = storeDirectoryRefused(errno);
    const char* path = parent ? queue.dirPath().c_str() : QUEUE_DIR;
    if (refused)
        NLSShow(msg::VNTQueueDirRefused, MESSAGE_ERROR, "R_VQue", nullptr, path);
    else
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "R_VQue", nullptr, path);
    return refused ? QueueDir::Refused : QueueDir::Failed;
}

// Deletes the queue directory and everything in it, relative to its
// descriptor: the spooler's files first, then the definition file, then
// the directory, then the record of the removal, so that a cut leaves what
// the next command recognises. A directory that is not as the commands
// made it is refused before anything goes. Gone, Failed or Refused.
QueueDir deleteQueueDirectory(const QueueFolder& queue)
{
    UniqueFd dir;
    QueueDir opened = openQueueDirectory(queue, dir);
    if (opened == QueueDir::Gone)
        removeQueueRecord(queue.name());
    if (opened != QueueDir::Open)
        return opened;
    const std::string& definition = queue.fileName();
    int parent = queue.queues();
    struct stat held;
    fstat(dir.get(), &held);
    for (int round = 0; round < 5; round++) {
        std::vector<std::string> names;
        if (!ListDirectoryAt(dir.get(), names)) {
            NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "R_VQue", nullptr,
                    queue.dirPath().c_str());
            return QueueDir::Failed;
        }
        std::stable_partition(names.begin(), names.end(),
                              [&](const std::string& name) { return name != definition; });
        for (const std::string& name : names) {
            if (unlinkat(dir.get(), name.c_str(), 0) != 0 && errno != ENOENT &&
                !(errno == EISDIR && unlinkat(dir.get(), name.c_str(), AT_REMOVEDIR) == 0)) {
                NLSShow(msg::VNTUnLinkErr, MESSAGE_ERROR, "R_VDev", nullptr,
                        queue.dirPath().c_str());
                return QueueDir::Failed;
            }
        }
        // Only the directory emptied here goes, not one put in its place.
        struct stat now;
        if (fstatat(parent, queue.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            now.st_dev != held.st_dev || now.st_ino != held.st_ino)
            break;
        if (unlinkat(parent, queue.c_str(), AT_REMOVEDIR) == 0) {
            removeQueueRecord(queue.name());
            return QueueDir::Gone;
        }
        if (errno != ENOTEMPTY && errno != EEXIST)
            break;
        // The spooler may still be writing its status files; try again.
        usleep(200000);
    }
    NLSShow(msg::VNTUnLinkErr, MESSAGE_ERROR, "R_VDev", nullptr, queue.dirPath().c_str());
    return QueueDir::Failed;
}

// Whether the queue directory can go, checked before anything changes: it
// is as the commands made it, it and the folder of queues take writes, it
// is no mount point, and what it holds are files or empty directories of
// its own file system. Gone when it can (or is not there), Failed when it
// cannot, Refused (after a message) when it is not as made.
QueueDir queueDirectoryCanGo(const QueueFolder& queue)
{
    UniqueFd dir;
    QueueDir opened = openQueueDirectory(queue, dir);
    if (opened != QueueDir::Open)
        return opened;
    int parent = queue.queues();
    struct stat d, p;
    std::vector<std::string> names;
    bool ok = fstat(dir.get(), &d) == 0 && fstat(parent, &p) == 0 && p.st_dev == d.st_dev &&
              faccessat(parent, ".", W_OK, 0) == 0 && faccessat(dir.get(), ".", W_OK, 0) == 0 &&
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

// Under the store lock, finishes or undoes what a command on the queue cut
// short left (recoverQueue); its result.
int putInOrder(const QueueFolder& queue)
{
    StoreLock lock;
    if (!lock.ok())
        return QUEUE_LEFT;
    return recoverQueue(queue);
}

}  // namespace

bool queueDefinitionUsable(const QueueFolder& queue, std::string& text, bool quiet)
{
    const std::string& path = queue.filePath();
    if (readDefinition(path.c_str(), text, quiet) != CHECKED_READ)
        return false;
    std::string named;
    if (!text.empty() && definitionValue(text, "queue_name", named) && named == queue.name().str())
        return true;
    if (!quiet)
        NLSShow(msg::VNTBadStoreFile, MESSAGE_ERROR, "G_T_V", nullptr, path.c_str());
    return false;
}

bool queueBlockValues(const QueueFolder& queue, QueueBlockValues& values, bool quiet)
{
    std::string text;
    if (!queueDefinitionUsable(queue, text, quiet) ||
        !definitionValue(text, "device_name", values.device))
        return false;
    definitionValue(text, "aliases_list", values.aliases);
    definitionValue(text, "printer_desc", values.description);
    return true;
}

bool isOrphanQueue(const char* name)
{
    return virtualQueueExists(name) && printcapTrace(name) == NO_BLOCK;
}

int putQueueInOrder(const char* name)
{
    std::optional<StoreName> checked = StoreName::tested(name);
    if (!checked)
        return QUEUE_IN_ORDER;
    QueueFolder queue(std::move(*checked));
    return putInOrder(queue);
}

int removeQueueDirectory(const QueueFolder& queue)
{
    return deleteQueueDirectory(queue) == QueueDir::Gone ? 0 : -1;
}

int createVirtualQueue(NodePtr* tree)
{
    if (fileTypeOf(SPOOL_ROOT) != FileType::Directory) {
        NLSShow(msg::VNTPathError, MESSAGE_ERROR, "CR_V_Que", nullptr, SPOOL_ROOT);
        return -1;
    }
    if (fileTypeOf(QUEUE_DIR) != FileType::Directory && makeSpoolDirectory(QUEUE_DIR) != 0)
        return -1;
    std::optional<StoreName> checked = StoreName::checked(formValue(tree, "queue_name").c_str());
    if (!checked || !checkStoreName(formValue(tree, "device_name").c_str()) ||
        !checkAliasList(formValue(tree, "aliases_list").c_str()) ||
        !checkDescription(formValue(tree, "printer_desc").c_str()))
        return -1;
    std::string text;
    if (!menuDefinitionText(tree, text))
        return -1;
    StoreLock lock;
    if (!lock.ok() || checkPrintcapFiles() != 0)
        return -1;
    QueueFolder folder(std::move(*checked));
    const char* queue = folder.c_str();
    // What a command on the name cut short left is finished or undone first.
    if (recoverQueue(folder) == QUEUE_LEFT)
        return -1;
    const std::string& dir = folder.dirPath();
    // Anything of the queue in the printcap files, whole or edited by hand,
    // makes the name taken.
    bool block = printcapTrace(queue) != NO_BLOCK;
    bool there = folder.exists();
    bool orphan = there && !block;
    if (block && there) {
        NLSShow(msg::VNTPathExists, MESSAGE_ERROR, "CR_V_Que", nullptr, dir.c_str());
        return -1;
    }
    // A block whose queue directory is gone is cleared by rmvntque.
    QueueNameState state = block ? QueueNameState::Taken : newQueueNameState(queue);
    if (state == QueueNameState::Taken)
        NLSShow(msg::VNTQueueInUse, MESSAGE_ERROR, "CR_V_Que", nullptr, queue);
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
    if (orphan && deleteQueueDirectory(folder) != QueueDir::Gone)
        return -1;
    // Order: directory, definition file, printcap blocks, reread. Until
    // the block is in /etc/printcap the queue is an orphan directory that
    // the next mkvntque or rmvntque of its name clears; a queue whose
    // reread did not happen is read by the next look at its name.
    if (makeSpoolDirectory(dir.c_str()) != 0)
        return -1;
    const std::string& file = folder.filePath();
    auto undo = [&]() {
        UniqueFd made(folder.openDirectory());
        if (made.valid())
            unlinkat(made.get(), folder.fileName().c_str(), 0);
        if (folder.queues() >= 0)
            unlinkat(folder.queues(), queue, AT_REMOVEDIR);
    };
    int err = 0;
    if (createStoreFile(file, text, err) != NewFile::Made) {
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "Q_D_I", nullptr, file.c_str());
        ShowWriteFailure(file.c_str(), err, MESSAGE_ERROR, "Q_D_I");
        undo();
        return -1;
    }
    if (addPrintcapEntries(queue, tree) != 0) {
        // A block that made it into /etc/printcap before printcap.local
        // failed goes again, so no file names a queue that is not there;
        // a block that cannot go keeps its directory, a whole queue.
        if (removePrintcapEntries(folder.name()) == 0)
            undo();
        return -1;
    }
    spoolerReread();
    return 0;
}

int changeVirtualQueue(NodePtr* tree)
{
    std::optional<StoreName> checked = StoreName::checked(formValue(tree, "queue_name").c_str());
    if (!checked)
        return -1;
    StoreLock lock;
    if (!lock.ok() || checkPrintcapFiles() != 0)
        return -1;
    QueueFolder folder(std::move(*checked));
    if (recoverQueue(folder) == QUEUE_LEFT)
        return -1;
    const std::string& path = folder.filePath();
    // The definition as the commands wrote it, of this queue; what it had
    // before the change is put back should the change fail.
    std::string oldText, storedDevice;
    if (!queueDefinitionUsable(folder, oldText, false) ||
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
    if (checkPrintcapBlocks(folder.c_str(), true) != 0 ||
        (device != storedDevice && virtualDeviceExists(device.c_str()) &&
         repairDeviceNode(device.c_str()) == NodeRepair::Failed))
        return -1;
    // Order, while the queue is stopped: printcap blocks, definition file.
    // A cut anywhere leaves the record, and the next command makes the
    // blocks follow the definition file and starts the queue as it was;
    // a failure puts the blocks and the file back.
    bool written = false;
    if (replacePrintcapEntry(folder, tree, [&]() {
            written = writeDefinitionFile(path.c_str(), tree) == 0;
            return written ? 0 : -1;
        }) == 0)
        return 0;
    if (written)
        rewriteStoreFile(path, oldText);
    return -1;
}

namespace {

// Takes down a queue the spooler runs and deletes its directory; where the
// directory does not go after all, the queue comes back whole.
int removeKnownQueue(const QueueFolder& folder)
{
    std::string definition;
    QueueRecord record;
    if (takeQueueDown(folder) != 0)
        return -1;
    const std::string& file = folder.filePath();
    bool recorded = readQueueRecord(folder.name(), record) == RECORD_READ;
    bool kept = readDefinition(file.c_str(), definition, true) == CHECKED_READ;
    spoolerReread();
    QueueDir gone = deleteQueueDirectory(folder);
    if (gone == QueueDir::Gone)
        return 0;
    // Something else in the directory's place is left alone, and so is the
    // record, for the administrator to look at.
    if (gone == QueueDir::Refused)
        return -1;
    MessageHold hold;
    int err = 0;
    if (kept && !exists(hostPath(file)))
        createStoreFile(file, definition, err);
    if (recorded)
        restoreQueueFromRecord(folder, record);
    return -1;
}

// The removal, under the store lock, of a queue whose name was checked.
int removeQueue(const QueueFolder& folder)
{
    const char* name = folder.c_str();
    // A removal cut short after its printcap step is completed here; a
    // change cut short whose definition file is gone is removed with the
    // queue.
    QueueRecovery recovered = recoverQueue(folder, true);
    if (recovered == QUEUE_REMOVED)
        return 0;
    if (recovered == QUEUE_LEFT)
        return -1;
    // A block edited by hand, or one that another entry includes, cannot
    // be taken out: refused before anything changes, the queue as it was.
    if (checkPrintcapBlocks(name, false) != 0 || checkPrintcapInclusions(name, nullptr) != 0)
        return -1;
    bool block = printcapHasBlock(name);
    bool dir = folder.exists();
    if (!block && !dir) {
        // The record of a change whose queue is gone goes alone.
        if (queueHasRecord(folder.name())) {
            removeQueueRecord(folder.name());
            return 0;
        }
        NLSShow(msg::VNTModifyError, MESSAGE_ERROR, "R_P", nullptr, PRINTCAP_FILE);
        return -1;
    }
    // So is a directory that cannot go, or one not as the commands made it.
    QueueDir can = dir ? queueDirectoryCanGo(folder) : QueueDir::Gone;
    if (can == QueueDir::Failed)
        NLSShow(msg::VNTUnLinkErr, MESSAGE_ERROR, "R_VDev", nullptr, folder.dirPath().c_str());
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
        if (known == SpoolerAnswer::Known)
            return removeKnownQueue(folder);
        if (removePrintcapEntries(folder.name()) != 0)
            return -1;
    } else {
        // Nothing to write, but under the printcap lock this clears the
        // temporary file of a creation killed at its printcap rewrite.
        removePrintcapEntries(folder.name());
    }
    // LPRng may still answer from a printcap that had the block.
    spoolerReread();
    return deleteQueueDirectory(folder) == QueueDir::Gone ? 0 : -1;
}

}  // namespace

int removeVirtualQueue(const char* name)
{
    std::optional<StoreName> checked = StoreName::checked(name);
    if (!checked)
        return -1;
    StoreLock lock;
    if (!lock.ok() || checkPrintcapFiles() != 0)
        return -1;
    QueueFolder folder(std::move(*checked));
    return removeQueue(folder);
}

int showVirtualQueue(const char* name)
{
    ParamListFree();
    std::optional<StoreName> checked = StoreName::checked(name);
    if (!checked)
        return -1;
    QueueFolder folder(std::move(*checked));
    putInOrder(folder);
    return loadDefinitionFile(folder.filePath().c_str());
}
