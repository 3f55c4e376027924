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
#include "engine/queue_folder.h"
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
void clearEarlierRecord(const QueueFolder& queue)
{
    UniqueFd dir(queue.openDirectory());
    std::string name = queue.fileName() + ".unfinished";
    std::string path = queue.dirPath() + "/" + name;
    struct stat st;
    if (!dir.valid() || fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (unlinkat(dir.get(), name.c_str(), 0) == 0)
        NLSShow(msg::VNTOldQueueRecord, MESSAGE_INFO, "Q_R", nullptr, queue.c_str(), path.c_str(),
                queue.c_str());
    else
        NLSShow(msg::VNTBadStoreFile, MESSAGE_ERROR, "Q_R", nullptr, path.c_str());
}

// What a user other than root, who cannot read the records, can see of a
// command cut short: the queue's directory without a block in the
// printcap files (half made or half removed), or a block that no longer
// says what the queue's definition does (half changed).
bool queueSeemsCutShort(const QueueFolder& queue)
{
    BlockTrace trace = printcapTrace(queue.c_str());
    if (queue.exists() && trace == NO_BLOCK)
        return true;
    QueueBlockValues values;
    if (trace != WHOLE_BLOCK || !queueBlockValues(queue, values, true))
        return false;
    return !printcapBlockIs(queue.c_str(), values.device.c_str(), values.aliases.c_str(),
                            values.description.c_str());
}

// What such a user can see of a command cut short while it had the queue
// stopped or down: the spooler's switches, which an administrator may also
// have turned off; the record that tells the two apart is root's alone.
bool queueSeemsStopped(const char* queue)
{
    QueueSwitches now;
    return queueSwitches(queue, now) == 0 && (!now.printing || !now.spooling);
}

}  // namespace

int restoreQueueFromRecord(const QueueFolder& folder, const QueueRecord& record)
{
    const char* queue = folder.c_str();
    QueueBlockValues values;
    if (!queueBlockValues(folder, values, false)) {
        NLSShow(msg::VNT_tag_value_error, MESSAGE_ERROR, "Q_R", nullptr, "device_name");
        return -1;
    }
    const char* device = values.device.c_str();
    const char* aliases = values.aliases.c_str();
    const char* description = values.description.c_str();
    if (checkPrintcapBlocks(queue, false) != 0)
        return -1;
    if (syncPrintcapBlock(queue, device, aliases, description, PRINTCAP_FILE) != 0)
        return -1;
    if (printcapLocalExists() && (record.local || printcapLocalHasBlock(queue)) &&
        syncPrintcapBlock(queue, device, aliases, description, PRINTCAP_LOCAL_FILE) != 0)
        return -1;
    spoolerReread();
    StringVector* failed = nullptr;
    StringVectorCreate(&failed);
    QueueSwitches before;
    before.printing = record.printing;
    before.spooling = record.spooling;
    int rc = restoreQueueSwitches(folder, before, failed);
    if (rc != 0)
        showCommandOutput(failed);
    StringVectorFree(&failed);
    if (rc != 0)
        return -1;
    removeQueueRecord(folder.name());
    return 0;
}

QueueRecovery recoverQueue(const QueueFolder& folder, bool removing)
{
    const char* queue = folder.c_str();
    const StoreName& name = folder.name();
    // What a record write that was killed left goes with any next command.
    if (geteuid() == 0) {
        removeStaleRecordTemporaries(name);
        clearEarlierRecord(folder);
    }
    // Only root can read the records and set the queue's switches and
    // files back; another user is told what can be seen.
    if (geteuid() != 0) {
        if (queueSeemsCutShort(folder)) {
            NLSShow(msg::VNTQueueCutShortSeen, MESSAGE_ERROR, "Q_R", nullptr, queue);
            return QUEUE_LEFT;
        }
        if (queueSeemsStopped(queue))
            NLSShow(msg::VNTQueueStoppedSeen, MESSAGE_INFO, "Q_R", nullptr, queue, queue);
        return QUEUE_IN_ORDER;
    }
    if (!queueHasRecord(name))
        return QUEUE_IN_ORDER;
    // Nothing is finished or undone from printcap files the rule refuses.
    if (checkPrintcapFiles() != 0) {
        NLSShow(msg::VNTQueueCutShortLeft, MESSAGE_ERROR, "Q_R", nullptr, queue);
        return QUEUE_LEFT;
    }
    QueueRecord record;
    switch (readQueueRecord(name, record)) {
    case RECORD_NONE:
        return QUEUE_IN_ORDER;
    case RECORD_EMPTY:
        // What a write of an older release cut short left: a command that
        // changed nothing yet.
        removeQueueRecord(name);
        return QUEUE_IN_ORDER;
    case RECORD_BAD:
        setQueueRecordAside(name);
        return QUEUE_IN_ORDER;
    case RECORD_READ:
        break;
    }
    // A change whose definition file is gone cannot be undone: the removal
    // takes the queue, and the record goes with it; once nothing of the
    // queue is left (its blocks and directory gone), the record goes alone.
    std::string definition;
    if (record.command == "change" && !queueDefinitionUsable(folder, definition, true)) {
        if (removing)
            return QUEUE_IN_ORDER;
        if (printcapTrace(queue) == NO_BLOCK && !folder.exists()) {
            removeQueueRecord(name);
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
        if (checkPrintcapBlocks(queue, false) == 0 && removePrintcapEntries(name) == 0) {
            spoolerReread();
            if (removeQueueDirectory(folder) == 0) {
                NLSShow(msg::VNTQueueCutShortRepaired, MESSAGE_INFO, "Q_R", nullptr, queue);
                return QUEUE_REMOVED;
            }
        }
    } else if (restoreQueueFromRecord(folder, record) == 0) {
        NLSShow(msg::VNTQueueCutShortRepaired, MESSAGE_INFO, "Q_R", nullptr, queue);
        return QUEUE_PUT_BACK;
    }
    NLSShow(msg::VNTQueueCutShortLeft, MESSAGE_ERROR, "Q_R", nullptr, queue);
    return QUEUE_LEFT;
}
