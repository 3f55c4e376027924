// The record of an unfinished queue command, one "key=value" line each, in
// this order and nothing else:
//
//   /var/lib/corvane/unfinished/<queue>
//     command=change|remove   the command that wrote it
//     printing=1|0            the queue printed its jobs before it
//     spooling=1|0            the queue took new jobs before it
//     local=1|0               /etc/printcap.local held the queue's block
//
// Written (root's, 0644) before the queue is stopped or taken down, under
// the store lock; removed once the queue runs as before or is gone (after
// its directory). The folders are root's alone (0700): no other account can
// watch for a record to time a move against root's commands. A record that
// is not as written here is set aside in /var/lib/corvane/unfinished-bad/<queue>.
#include "engine/queue_record.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/printcap.h"
#include "runtime/file_replace.h"
#include "runtime/nls.h"
#include "runtime/outside_files.h"
#include "runtime/root_lock.h"
#include "runtime/unique_fd.h"

namespace {

const char* const kKeys[4] = {"command", "printing", "spooling", "local"};

// The folders of records and of bad records are root's alone.
constexpr int kRecordFolderMode = 0700;

// The folder of records, made when create is set (root only).
int recordDirectory(bool create)
{
    return OpenStateSubdirectory(RECORD_DIR, create, kRecordFolderMode);
}

std::string recordText(const QueueRecord& record)
{
    return "command=" + record.command + "\nprinting=" + (record.printing ? "1" : "0") +
           "\nspooling=" + (record.spooling ? "1" : "0") + "\nlocal=" + (record.local ? "1" : "0") +
           "\n";
}

// Reads a record's text: exactly the four lines, each value one the
// commands write.
bool parseRecord(const std::string& text, QueueRecord& record)
{
    QueueRecord read;
    size_t at = 0;
    for (const char* key : kKeys) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            return false;
        std::string line = text.substr(at, nl - at);
        at = nl + 1;
        std::string prefix = std::string(key) + "=";
        if (line.compare(0, prefix.size(), prefix) != 0)
            return false;
        std::string value = line.substr(prefix.size());
        bool isCommand = key == kKeys[0];
        if (isCommand ? value != "change" && value != "remove" : value != "0" && value != "1")
            return false;
        if (isCommand)
            read.command = value;
        else
            (key == kKeys[1] ? read.printing : key == kKeys[2] ? read.spooling : read.local) =
                value == "1";
    }
    if (at != text.size())
        return false;
    record = read;
    return true;
}

}  // namespace

std::string queueRecordPath(const StoreName& queue)
{
    return StateDirectory() + "/" + RECORD_DIR + "/" + queue.str();
}

int writeQueueRecord(const StoreName& queue, const QueueRecord& record)
{
    std::string path = queueRecordPath(queue);
    std::string text = recordText(record);
    UniqueFd dir(recordDirectory(true));
    ReplaceResult r = dir.valid() ? ReplaceFileAt(
                                        dir.get(), queue.str(),
                                        [&](const std::string&, bool, std::string& out) {
                                            out = text;
                                            return true;
                                        },
                                        ReplaceOptions{true, 0644, false, 0, 0})
                                  : REPLACE_NO_FILE;
    if (r != REPLACE_DONE) {
        int err = errno;
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "Q_R", nullptr, path.c_str());
        ShowWriteFailure(path.c_str(), err, MESSAGE_ERROR, "Q_R");
        return -1;
    }
    return 0;
}

RecordRead readQueueRecord(const StoreName& queue, QueueRecord& record)
{
    UniqueFd dir(recordDirectory(false));
    if (!dir.valid())
        return RECORD_NONE;
    std::string text;
    switch (ReadCheckedFileAt(dir.get(), queue.c_str(), RECORD_LIMIT, text)) {
    case CHECKED_MISSING:
        return RECORD_NONE;
    case CHECKED_READ:
        if (text.empty())
            return RECORD_EMPTY;
        return parseRecord(text, record) ? RECORD_READ : RECORD_BAD;
    default:
        return RECORD_BAD;
    }
}

bool queueHasRecord(const StoreName& queue)
{
    UniqueFd dir(recordDirectory(false));
    struct stat st;
    return dir.valid() && fstatat(dir.get(), queue.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void removeQueueRecord(const StoreName& queue)
{
    UniqueFd dir(recordDirectory(false));
    if (dir.valid())
        unlinkat(dir.get(), queue.c_str(), 0);
}

void setQueueRecordAside(const StoreName& queue)
{
    UniqueFd dir(recordDirectory(false));
    if (!dir.valid())
        return;
    UniqueFd aside(OpenStateSubdirectory(BAD_RECORD_DIR, true, kRecordFolderMode));
    std::string path = queueRecordPath(queue);
    if (aside.valid() && renameat(dir.get(), queue.c_str(), aside.get(), queue.c_str()) == 0) {
        std::string moved = StateDirectory() + "/" + BAD_RECORD_DIR + "/" + queue.str();
        NLSShow(msg::VNTBadQueueRecord, MESSAGE_ERROR, "Q_R", nullptr, path.c_str(), moved.c_str(),
                queue.c_str());
    } else {
        // Where it cannot be moved it stays, unread.
        NLSShow(msg::VNTBadStoreFile, MESSAGE_ERROR, "Q_R", nullptr, path.c_str());
    }
}

void removeStaleRecordTemporaries(const StoreName& queue)
{
    UniqueFd dir(recordDirectory(false));
    std::string prefix = "." + queue.str() + ".";
    if (dir.valid())
        RemoveStaleTemporariesAt(dir.get(),
                                 [&](const char* name) { return IsTemporaryName(name, prefix); });
}

std::vector<std::string> queueRecordNames()
{
    std::vector<std::string> names, all;
    UniqueFd dir(recordDirectory(false));
    if (dir.valid())
        ListDirectoryAt(dir.get(), all);
    for (const std::string& name : all)
        if (isStoreName(name.c_str()))
            names.push_back(name);
    return names;
}
