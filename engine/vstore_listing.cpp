// Listing the store: the valid devices, the queues the spooler knows, the
// names a removal offers, and the printer definition databases.
#include "engine/vstore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/device_recovery.h"
#include "engine/printcap.h"
#include "engine/queue_folder.h"
#include "engine/queue_record.h"
#include "engine/spooler.h"
#include "engine/store_lock.h"
#include "engine/vstore_files.h"
#include "engine/vstore_parts.h"
#include "runtime/install_paths.h"
#include "runtime/nls.h"

using namespace vstore;

namespace {

// The names of at least two characters that keep takes, in a new sorted
// vector; null when it cannot be made.
template <typename Keep>
StringVector* sortedNames(const std::vector<std::string>& all, Keep keep)
{
    StringVector* names = nullptr;
    if (!StringVectorCreate(&names))
        return nullptr;
    for (const std::string& name : all) {
        if (name.size() < 2 || !keep(name))
            continue;
        if (!StringVectorAdd(names, name.c_str())) {
            StringVectorFree(&names);
            return nullptr;
        }
    }
    StringVectorSort(names);
    return names;
}

// Names what an editor's later save left of a queue command: a queue
// whose definition stands while no printcap file holds anything of its
// block (a save made before the queue was made), and a block whose queue
// has neither directory nor record (a save made before it was removed).
// Queues named as left by a command cut short (left) are not named again.
void showLostBlocks(const std::vector<std::string>& folders, const std::vector<std::string>& left)
{
    for (const std::string& name : folders) {
        std::optional<StoreName> checked = StoreName::tested(name.c_str());
        if (!checked || std::find(left.begin(), left.end(), name) != left.end() ||
            queueHasRecord(*checked))
            continue;
        QueueFolder queue(std::move(*checked));
        std::string definition;
        if (queueDefinitionUsable(queue, definition, true) &&
            printcapTrace(name.c_str()) == NO_BLOCK)
            NLSShow(msg::VNTPrintcapBlockMissing, MESSAGE_INFO, "Q_R", nullptr, name.c_str(),
                    PRINTCAP_FILE);
    }
    std::vector<std::string> records = queueRecordNames();
    for (const std::string& name : printcapBlockQueues()) {
        if (std::find(folders.begin(), folders.end(), name) != folders.end() ||
            std::find(records.begin(), records.end(), name) != records.end())
            continue;
        std::string file;
        if (printcapTrace(name.c_str(), &file) != NO_BLOCK)
            NLSShow(msg::VNTPrintcapBlockOrphan, MESSAGE_INFO, "Q_R", nullptr, file.c_str(),
                    name.c_str());
    }
}

}  // namespace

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
    std::vector<std::string> entries;
    if (!directoryEntries(directory, entries))
        return nullptr;
    return sortedNames(entries, [type](const std::string& name) {
        return name[0] != '.' && isThisType(name.c_str(), type);
    });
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
    std::vector<std::string> names = queueRecordNames(), folders;
    directoryEntries(QUEUE_DIR, folders);
    names.insert(names.end(), folders.begin(), folders.end());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::string> left;
    for (const std::string& name : names)
        if (std::optional<StoreName> checked = StoreName::tested(name.c_str())) {
            QueueFolder queue(std::move(*checked));
            if (recoverQueue(queue) == QUEUE_LEFT)
                left.push_back(name);
        }
    StringVector* queues = listDirectoryOfType(QUEUE_DIR, QUEUE_TYPE);
    // A block that an editor's later save made other than its queue's
    // definition is named (once the definition passed as a queue's), where
    // the queue was not named as left by a command cut short.
    for (unsigned i = 0; queues != nullptr && i < queues->count; i++)
        if (std::find(left.begin(), left.end(), queues->items[i]) == left.end())
            showBlockDrift(queues->items[i]);
    showLostBlocks(folders, left);
    return queues;
}

namespace {

// The names a removal offers: the store names among all (but skip), each
// once, sorted; null when the vector cannot be made.
StringVector* removableNames(std::vector<std::string> all, const char* skip)
{
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return sortedNames(all, [skip](const std::string& name) {
        return isStoreName(name.c_str()) && (skip == nullptr || name != skip);
    });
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
