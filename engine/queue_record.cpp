// The record of an unfinished queue command, one "key=value" line each:
//
//   /var/spool/corvane/vir_queues/<queue>/.<queue>.unfinished
//     command=change|remove   the command that wrote it
//     printing=1|0            the queue printed its jobs before it
//     spooling=1|0            the queue took new jobs before it
//     local=1|0               /etc/printcap.local held the queue's block
//
// Written before the queue is stopped or taken down, removed once the queue
// runs as before or is gone (with its directory).
#include "engine/queue_record.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/vstore.h"
#include "engine/vstore_files.h"
#include "runtime/file_replace.h"
#include "runtime/nls.h"
#include "runtime/whole_file.h"

std::string queueRecordPath(const char* queue)
{
    return queueFilePath(queue) + ".unfinished";
}

int writeQueueRecord(const char* queue, const QueueRecord& record)
{
    std::string path = queueRecordPath(queue);
    std::string text = "command=" + record.command + "\nprinting=" + (record.printing ? "1" : "0") +
                       "\nspooling=" + (record.spooling ? "1" : "0") +
                       "\nlocal=" + (record.local ? "1" : "0") + "\n";
    ReplaceResult r = ReplaceFile(
        hostPath(path),
        [&](const std::string&, bool, std::string& out) {
            out = text;
            return true;
        },
        ReplaceOptions{true, 0644, false, 0, 0});
    if (r != REPLACE_DONE) {
        int err = errno;
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "Q_R", nullptr, path.c_str());
        ShowWriteFailure(path.c_str(), err, MESSAGE_ERROR, "Q_R");
        return -1;
    }
    return 0;
}

bool readQueueRecord(const char* queue, QueueRecord& record)
{
    std::string text;
    if (!ReadWholeFile(hostPath(queueRecordPath(queue)), text))
        return false;
    QueueRecord read;
    int seen = 0;
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? text.size() : nl + 1;
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "command" && (value == "change" || value == "remove"))
            read.command = value, seen |= 1;
        else if (key == "printing")
            read.printing = value == "1", seen |= 2;
        else if (key == "spooling")
            read.spooling = value == "1", seen |= 4;
        else if (key == "local")
            read.local = value == "1", seen |= 8;
    }
    if (seen != 15)
        return false;
    record = read;
    return true;
}

bool queueHasRecord(const char* queue)
{
    struct stat st;
    return lstat(hostPath(queueRecordPath(queue)).c_str(), &st) == 0;
}

void removeQueueRecord(const char* queue)
{
    unlink(hostPath(queueRecordPath(queue)).c_str());
}
