// Control of the host's print spooler (BSD lpd or LPRng) through lpc, lpd -V
// and lpq, run by full path without a shell: recognising LPRng, asking
// whether a queue is known or idle, stopping, starting and downing a queue
// (BSD lpc's control commands as the owner of the queue's directory),
// replacing its printcap blocks, and the command-output node "srun error"
// that shows the output of a failed command.
#pragma once

#include <functional>
#include <string>

#include "runtime/string_vector.h"

struct NodePtr;
class QueueFolder;

constexpr const char* LPC_PROGRAM = "/usr/sbin/lpc";
constexpr const char* LPD_PROGRAM = "/usr/sbin/lpd";
constexpr const char* LPQ_PROGRAM = "/usr/bin/lpq";
constexpr const char* LPSTAT_PROGRAM = "/usr/bin/lpstat";

// Runs a spooler command (pattern and texts as srun takes them, at most four
// texts); out receives the output lines (may be null to drop them). 0 when
// it ran and succeeded: a non-zero exit, or output saying that lpc could not
// reach the spooler daemon, is a failure (-1).
int spoolerCommand(StringVector** out, const char* pattern, const char* a = nullptr,
                   const char* b = nullptr, const char* c = nullptr);

// True when "lpd -V" names LPRng; any other answer, or none, is a BSD lpd.
bool spoolerIsLPRng();

// Shows the output lines of a failed command on the node "srun error".
void showCommandOutput(StringVector* lines);

// What the spooler says of a queue.
enum class SpoolerAnswer {
    Unreadable = -2,  // its answer cannot be read (after its message and the command's output)
    NotAsked = -1,    // it could not be asked (after message 533 and the command's output)
    Unknown = 0,
    Known = 1,
};
SpoolerAnswer spoolerKnowsQueue(const char* name);
// Whether a queue name is free: Free also when the spooler could not be
// asked, Unreadable (reported) when its answer could not be read. A name of
// an orphan queue directory is asked again after the spooler reread its
// printcap.
enum class QueueNameState { Unreadable = -1, Taken = 0, Free = 1 };
QueueNameState queueNameState(const char* name);
// Whether a new queue or alias may take the name: Unreadable (reported)
// when the rule for system files refuses a printcap file, Taken when a
// printcap entry carries it (whether the spooler has read it yet or not,
// and whatever the spooler answers for an alias), else as queueNameState
// says.
QueueNameState newQueueNameState(const char* name);
// True when queueNameState says free.
bool queueNameIsFree(const char* name);
// 0 when the queue holds no jobs; -1 after a message when it does, or when
// the spooler does not know it or its status cannot be read.
int queueIsIdle(const char* queue);
// Whether a queue prints its jobs and takes new ones, as lpc status shows.
struct QueueSwitches {
    bool printing = true;
    bool spooling = true;
};
// Reads the queue's switches; -1 (out unchanged) when the status cannot be
// had or read.
int queueSwitches(const char* queue, QueueSwitches& out);
// Sets the switches as they were (lpc up, or start/stop and
// enable/disable); -1 when a command failed, its output added to failed.
int restoreQueueSwitches(const QueueFolder& queue, const QueueSwitches& before,
                         StringVector* failed);
// Checks that the queue is idle, records its switches (queue_record.h),
// downs it and removes its printcap blocks; when the blocks cannot be
// removed the queue's switches are set back as they were (and the record
// goes) before anything is shown. On success the record stays until the
// queue's directory goes.
int takeQueueDown(const QueueFolder& queue);
// Replaces the queue's printcap blocks by those of the form tree's device,
// aliases and description (checked here): refuses a block edited by hand
// (message 536) before anything changes; records the
// queue's switches (queue_record.h), stops the queue, rewrites its blocks,
// runs whileStopped (when given: the rest of the change, 0 or -1) and
// starts the queue again when it printed before. -1 leaves the printcap
// files as they were (what whileStopped wrote is the caller's to put
// back), and nothing is shown before printing is as it was.
int replacePrintcapEntry(const QueueFolder& queue, NodePtr* tree,
                         const std::function<int()>& whileStopped = nullptr);
int checkQueueStatus(const char* queue);
bool lpstatQueueIsFree(const char* name);
// "lpc reread all"; BSD lpc has no such command and rereads by itself, so
// the outcome is not looked at.
void spoolerReread();

// The spooler's status of every queue, as lpc_status() shows it; -1 after
// message 533 when the command failed. command receives the command run.
int spoolerStatusLines(StringVector** lines, std::string& command);

// What an "lpc status <queue>" answer says of the queue: the reading the
// calls above use; nothing is run.
struct LpcQueueStatus {
    bool unreachable;  // lpc could not reach the spooler daemon
    bool unknown;      // the spooler does not know the queue
    long lprngJobs;    // LPRng's job count of the queue, -1 without its line
    bool bsdReadable;  // a BSD status of the queue
    bool bsdIdle;      // BSD's "no entries"
};
LpcQueueStatus readLpcStatus(StringVector* lines, const char* queue);
