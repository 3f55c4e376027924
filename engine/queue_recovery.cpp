// What the next command does with the record of a queue command that was
// cut short: a removal past its printcap step is completed; anything else
// is undone by making the queue's blocks follow its definition file and
// setting its switches as they were. A record not as the commands write it
// is set aside and acts on nothing. A change whose queue lost its
// definition file cannot be undone: its record goes once nothing of the
// queue is left, and otherwise says that rmvntque removes the rest. The
// record an earlier release kept in the queue's own directory is named and
// removed unread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/printcap.h"
#include "engine/queue_record.h"
#include "engine/spooler.h"
#include "engine/store_dirs.h"
#include "engine/vstore.h"
#include "engine/vstore_files.h"
#include "runtime/nls.h"
#include "runtime/unique_fd.h"
#include "runtime/whole_file.h"

namespace {

// Earlier releases kept the record of an unfinished command in the queue's
// own directory, ".<queue>.unfinished", where the spooler's account can
// write: it is not read, but named (the queue may have been left stopped
// or down) and removed, so that it is named once.
void clearEarlierRecord(const char* queue)
{
    UniqueFd dir(openStoreDirectory(queueDirPath(queue)));
    std::string name = "." + std::string(queue) + ".unfinished";
    std::string path = queueDirPath(queue) + "/" + name;
    struct stat st;
    if (!dir.valid() || fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (unlinkat(dir.get(), name.c_str(), 0) == 0)
        NLSShow(msg::VNTOldQueueRecord, MESSAGE_INFO, "Q_R", nullptr, queue, path.c_str(), queue);
    else
        NLSShow(msg::VNTBadStoreFile, MESSAGE_ERROR, "Q_R", nullptr, path.c_str());
}

// What a user other than root, who cannot read the records, can see of a
// command cut short: the queue's directory without a block in the
// printcap files (half made or half removed), or a block that no longer
// says what the queue's definition does (half changed).
bool queueSeemsCutShort(const char* queue)
{
    if (isOrphanQueue(queue))
        return true;
    std::string file = queueFilePath(queue), device, aliases, description;
    if (printcapTrace(queue) != WHOLE_BLOCK || !queueDefinitionUsable(queue, true) ||
        readKeyValue(file.c_str(), "device_name", device) != 0)
        return false;
    // A file without these lines had none.
    readKeyValue(file.c_str(), "aliases_list", aliases);
    readKeyValue(file.c_str(), "printer_desc", description);
    return !printcapBlockIs(queue, device.c_str(), aliases.c_str(), description.c_str());
}

}  // namespace

int restoreQueueFromRecord(const char* queue, const QueueRecord& record)
{
    std::string device, aliases, description;
    if (!queueDefinitionUsable(queue) ||
        readKeyValue(queueFilePath(queue).c_str(), "device_name", device) != 0) {
        NLSShow(msg::VNT_tag_value_error, MESSAGE_ERROR, "Q_R", nullptr, "device_name");
        return -1;
    }
    // A file without these lines had none.
    std::string file = queueFilePath(queue);
    readKeyValue(file.c_str(), "aliases_list", aliases);
    readKeyValue(file.c_str(), "printer_desc", description);
    if (checkPrintcapBlocks(queue, false) != 0)
        return -1;
    if (syncPrintcapBlock(queue, device.c_str(), aliases.c_str(), description.c_str(),
                          PRINTCAP_FILE) != 0)
        return -1;
    if (printcapLocalExists() && (record.local || printcapLocalHasBlock(queue)) &&
        syncPrintcapBlock(queue, device.c_str(), aliases.c_str(), description.c_str(),
                          PRINTCAP_LOCAL_FILE) != 0)
        return -1;
    spoolerReread();
    StringVector* failed = nullptr;
    StringVectorCreate(&failed);
    QueueSwitches before;
    before.printing = record.printing;
    before.spooling = record.spooling;
    int rc = restoreQueueSwitches(queue, before, failed);
    if (rc != 0)
        showCommandOutput(failed);
    StringVectorFree(&failed);
    if (rc != 0)
        return -1;
    removeQueueRecord(queue);
    return 0;
}

QueueRecovery recoverQueue(const char* queue, bool removing)
{
    if (!isStoreName(queue))
        return QUEUE_IN_ORDER;
    // What a record write that was killed left goes with any next command.
    if (geteuid() == 0) {
        removeStaleRecordTemporaries(queue);
        clearEarlierRecord(queue);
    }
    // Only root can read the records and set the queue's switches and
    // files back; another user is told what can be seen.
    if (geteuid() != 0) {
        if (!queueSeemsCutShort(queue))
            return QUEUE_IN_ORDER;
        NLSShow(msg::VNTQueueCutShortSeen, MESSAGE_ERROR, "Q_R", nullptr, queue);
        return QUEUE_LEFT;
    }
    if (!queueHasRecord(queue))
        return QUEUE_IN_ORDER;
    // Nothing is finished or undone from printcap files the rule refuses.
    if (checkPrintcapFiles() != 0) {
        NLSShow(msg::VNTQueueCutShortLeft, MESSAGE_ERROR, "Q_R", nullptr, queue);
        return QUEUE_LEFT;
    }
    QueueRecord record;
    switch (readQueueRecord(queue, record)) {
    case RECORD_NONE:
        return QUEUE_IN_ORDER;
    case RECORD_EMPTY:
        // What a write of an older release cut short left: a command that
        // changed nothing yet.
        removeQueueRecord(queue);
        return QUEUE_IN_ORDER;
    case RECORD_BAD:
        setQueueRecordAside(queue);
        return QUEUE_IN_ORDER;
    case RECORD_READ:
        break;
    }
    // A change whose definition file is gone cannot be undone: the removal
    // takes the queue, and the record goes with it; once nothing of the
    // queue is left (its blocks and directory gone), the record goes alone.
    if (record.command == "change" && !queueDefinitionUsable(queue, true)) {
        if (removing)
            return QUEUE_IN_ORDER;
        if (printcapTrace(queue) == NO_BLOCK && !virtualQueueExists(queue)) {
            removeQueueRecord(queue);
            NLSShow(msg::VNTQueueCutShortRepaired, MESSAGE_INFO, "Q_R", nullptr, queue);
            return QUEUE_IN_ORDER;
        }
        NLSShow(msg::VNTQueueCutShortNoDefinition, MESSAGE_ERROR, "Q_R", nullptr, queue, queue);
        return QUEUE_LEFT;
    }
    std::string text;
    bool read = ReadWholeFile(hostPath(PRINTCAP_FILE), text);
    if (record.command == "remove" && (!read || blockTraceInText(text, queue) == NO_BLOCK)) {
        // The spooler no longer has the queue: the rest of it goes.
        if (checkPrintcapBlocks(queue, false) == 0 && removePrintcapEntries(queue) == 0) {
            spoolerReread();
            if (removeQueueDirectory(queue) == 0) {
                NLSShow(msg::VNTQueueCutShortRepaired, MESSAGE_INFO, "Q_R", nullptr, queue);
                return QUEUE_REMOVED;
            }
        }
    } else if (restoreQueueFromRecord(queue, record) == 0) {
        NLSShow(msg::VNTQueueCutShortRepaired, MESSAGE_INFO, "Q_R", nullptr, queue);
        return QUEUE_PUT_BACK;
    }
    NLSShow(msg::VNTQueueCutShortLeft, MESSAGE_ERROR, "Q_R", nullptr, queue);
    return QUEUE_LEFT;
}
