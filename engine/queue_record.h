// The record a queue command writes before it stops the queue or takes it
// down, so that a command cut short there (killed, a crash, power loss) is
// found by the next one, which finishes or undoes it. The records are
// root's, in the suite's state directory apart from the spool, so that the
// spooler's account cannot plant one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/store_name.h"

class QueueFolder;

// What the record says: the command that wrote it, the queue's switches
// before it, and whether /etc/printcap.local held the queue's block.
struct QueueRecord {
    std::string command;  // "change" or "remove"
    bool printing = true;
    bool spooling = true;
    bool local = false;
};

// Where the records live: "<state directory>/unfinished", and the records
// set aside as bad: "<state directory>/unfinished-bad".
constexpr const char* RECORD_DIR = "unfinished";
constexpr const char* BAD_RECORD_DIR = "unfinished-bad";
// Largest record read.
constexpr size_t RECORD_LIMIT = 4096;

// "/var/lib/corvane/unfinished/<queue>"
std::string queueRecordPath(const StoreName& queue);
// Writes the record (whole or not at all); 0, or -1 after a message.
int writeQueueRecord(const StoreName& queue, const QueueRecord& record);
// What reading a queue's record found.
enum RecordRead : int {
    RECORD_NONE = 0,   // no record
    RECORD_READ = 1,   // a record as the commands write it
    RECORD_EMPTY = 2,  // an empty file: what a write of an older release cut short left
    RECORD_BAD = 3,    // anything else: not a regular file of root's, too large, a
                       // line or value the commands never write
};
RecordRead readQueueRecord(const StoreName& queue, QueueRecord& record);
// True when the queue has a record, readable or not.
bool queueHasRecord(const StoreName& queue);
void removeQueueRecord(const StoreName& queue);
// Moves a bad record out of the way, to the folder of bad records, and
// says so; the queue is then taken as it is.
void setQueueRecordAside(const StoreName& queue);
// Removes what a record write that was killed left of the queue's record;
// the caller holds the store lock, as every writer of records does.
void removeStaleRecordTemporaries(const StoreName& queue);
// The queues that have a record.
std::vector<std::string> queueRecordNames();

// What the next command did with a record it found.
enum QueueRecovery : int {
    QUEUE_IN_ORDER = 0,   // no record, a bad one set aside, or the record of a change
                          // whose queue is gone cleared: nothing to do
    QUEUE_PUT_BACK = 1,   // blocks follow the definition file, switches as before (message)
    QUEUE_REMOVED = 2,    // a removal past its printcap step was completed (message)
    QUEUE_LEFT = -1,      // the record stays: could not be done (message)
};
// Finishes or undoes what a command cut short left of the queue: a
// removal whose block is gone from /etc/printcap is completed; otherwise
// the queue's blocks are made to follow its definition file and its
// switches are set as they were before. A change whose definition file is
// gone cannot be undone: for a removal (removing) it is left to the
// removal, record and all; without anything left of the queue the record
// goes; otherwise it stays and the message names rmvntque. The caller
// holds the store lock. Only root can do it (the records' folder is
// root's alone); another user is told what can be seen: a queue left half
// made, changed or removed (QUEUE_LEFT), or one the spooler has stopped or
// disabled, which a command cut short may have left so (a message; in order).
QueueRecovery recoverQueue(const QueueFolder& queue, bool removing = false);
// The undo half: the queue's blocks from its definition file (appended to
// /etc/printcap where it has none, and to printcap.local where the record
// says it had one), the spooler rereads, the switches as recorded, the
// record goes. 0, or -1 after a message.
int restoreQueueFromRecord(const QueueFolder& queue, const QueueRecord& record);
