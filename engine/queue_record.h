// The record a queue command leaves beside the queue's files before it stops
// the queue or takes it down, so that a command cut short there (killed, a
// crash, power loss) is found by the next one, which finishes or undoes it.
#pragma once

#include <string>

// What the record says: the command that wrote it, the queue's switches
// before it, and whether /etc/printcap.local held the queue's block.
struct QueueRecord {
    std::string command;  // "change" or "remove"
    bool printing = true;
    bool spooling = true;
    bool local = false;
};

// "/var/spool/corvane/vir_queues/<queue>/.<queue>.unfinished"
std::string queueRecordPath(const char* queue);
// Writes the record (whole or not at all); 0, or -1 after a message.
int writeQueueRecord(const char* queue, const QueueRecord& record);
// False when the queue has no record, or none that can be read.
bool readQueueRecord(const char* queue, QueueRecord& record);
// True when the queue directory holds a record, readable or not.
bool queueHasRecord(const char* queue);
void removeQueueRecord(const char* queue);

// What the next command did with a record it found.
enum QueueRecovery : int {
    QUEUE_IN_ORDER = 0,   // no record: nothing to do
    QUEUE_PUT_BACK = 1,   // blocks follow the definition file, switches as before (message)
    QUEUE_REMOVED = 2,    // a removal past its printcap step was completed (message)
    QUEUE_LEFT = -1,      // the record stays: could not be done (message)
};
// Finishes or undoes what a command cut short left of the queue: a
// removal whose block is gone from /etc/printcap is completed; otherwise
// the queue's blocks are made to follow its definition file and its
// switches are set as they were before. The caller holds the store lock.
// Only root can do it; for anyone else a record is reported (message).
QueueRecovery recoverQueue(const char* queue);
// The undo half: the queue's blocks from its definition file (appended to
// /etc/printcap where it has none, and to printcap.local where the record
// says it had one), the spooler rereads, the switches as recorded, the
// record goes. 0, or -1 after a message.
int restoreQueueFromRecord(const char* queue, const QueueRecord& record);
