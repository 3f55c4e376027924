// Printcap entries of the virtual queues (one framed block per queue between
// marker lines, in /etc/printcap and in /etc/printcap.local when that is a
// regular file, reached by the rule for system files), the device nodes /dev/.<device>, and the checks that names
// and texts pass before they reach a path, a printcap line or a definition
// file.
#pragma once

#include <ctime>
#include <sys/types.h>
#include <string>
#include <vector>

#include "engine/store_name.h"

struct NodePtr;

constexpr const char* PRINTCAP_FILE = "/etc/printcap";
constexpr const char* PRINTCAP_LOCAL_FILE = "/etc/printcap.local";

// ---- name and text checks (a message of kind 1 on refusal) ---------------------
// A queue, device or alias name: not empty, no "/", no leading ".", none of
// ":", "|", "\", "#", no control characters (C0, DEL, C1).
bool checkStoreName(const char* name);
// The same test without a message.
bool isStoreName(const char* name);
// A comma-separated alias list ("" for none): every alias a valid name.
bool checkAliasList(const char* aliases);
// A free text for one line of a file: no control characters.
bool checkLineText(const char* text);
// The description of a printcap comment line: a line text without a final
// "\" (which some printcap readers take as a continuation mark).
bool checkDescription(const char* text);

// ---- printcap entries ----------------------------------------------------------
// The framed block of a queue: marker lines, name line with the aliases,
// device node, fixed fields, input filter and spool directory.
std::string printcapEntryText(const char* queue, const char* device, const char* aliases,
                              const char* description, time_t when);
// The start or end marker line of a queue's block, newline included.
std::string printcapMarker(const char* which, const char* queue);

// Appends one block to file (created when missing); 0 or -1 with a message.
int writePrintcapEntry(const char* queue, const char* device, const char* aliases,
                       const char* description, const char* file);
// Appends the queue's block to /etc/printcap and, when /etc/printcap.local is
// a regular file, to that too; device, aliases and description come from the
// form tree ("device_name", "aliases_list", "printer_desc").
int addPrintcapEntries(const char* queue, NodePtr* tree);
// Removes the queue's block (marker lines and the dashed frame lines) from
// one file; a file without the block is left as it was (message 536).
int removePrintcapEntry(const char* queue, const char* file);
// Replaces the queue's block in one file by a new one in a single rewrite:
// the file keeps its old block when anything fails. old, when given,
// receives the block replaced.
int replacePrintcapBlock(const char* queue, const char* device, const char* aliases,
                         const char* description, const char* file,
                         std::string* old = nullptr);
// Makes one file hold the queue's block for these values: a block that says
// the same (but for its date) stays, another whole block is replaced, none
// is appended (a missing file is made); a damaged block is refused (message
// 536). 0 or -1 with a message.
int syncPrintcapBlock(const char* queue, const char* device, const char* aliases,
                      const char* description, const char* file);
// Puts a block taken from one file back in place of the queue's block there
// (appended where there is none); 0 or -1 with a message.
int putBackPrintcapBlock(const StoreName& queue, const std::string& block, const char* file);
// Edits on text, for the rewrite and for tests: false when no block is
// found. block, when given, receives the lines removed.
bool removeBlockFromText(std::string& text, const char* queue, std::string* block = nullptr);

// What a printcap text holds of a queue's block: nothing, the whole block,
// or a damaged one (an entry edited by hand: a marker line or the queue's
// spool directory without the whole block; a marker line that appears
// twice, as in a copied block; another queue's marker or an entry of
// another name between the markers, as in a block pasted into another; an
// entry outside its block that carries the queue's name, first or as an
// alias, or names its spool directory). Entries are read as either spooler
// reads them (printcap_read.h): a comment is never one. Only a whole block
// is ever taken out or replaced. Ordered by weight.
enum BlockTrace : int { NO_BLOCK = 0, WHOLE_BLOCK = 1, DAMAGED_BLOCK = 2 };
BlockTrace blockTraceInText(const std::string& text, const char* queue);
// True when the text's lines end in a carriage return and a line feed.
bool hasDosLineEnds(const std::string& text);
// Message 536 naming file for a block that cannot be changed, followed by
// the reason when the file has DOS line ends (text is its contents).
void showBlockRefused(const char* file, const std::string& text, const char* tag);

// An entry outside a queue's block that includes one of its names (tc=).
struct PrintcapInclusion {
    std::string entry;  // the first name of the entry that includes it
    std::string name;   // the name it includes
    bool operator==(const PrintcapInclusion& other) const
    {
        return entry == other.entry && name == other.name;
    }
};
// The entries of a printcap text, outside the queue's block, that include
// one of the names.
std::vector<PrintcapInclusion> inclusionsInText(const std::string& text, const char* queue,
                                                const std::vector<std::string>& names);
// True when an entry of /etc/printcap or /etc/printcap.local, as either
// spooler reads it, carries the name (first or as an alias).
bool printcapCarriesName(const char* name);
// The names the entry in the queue's whole block carries (the queue's own
// and its aliases); none without a whole block.
std::vector<std::string> blockNamesInText(const std::string& text, const char* queue);

// 0 when /etc/printcap and /etc/printcap.local are missing or taken by the
// rule for system files (runtime/system_files.h); else -1 after the
// message that names what was refused (a printcap.local that is a FIFO or
// another account's link too). The queue commands ask it before
// anything changes.
int checkPrintcapFiles();
// True when /etc/printcap.local is a regular file the rule for system files
// takes (a link into root's folders followed).
bool printcapLocalExists();
// True when /etc/printcap holds the queue's whole block as these values
// make it (but for the date it was added).
bool printcapBlockIs(const char* queue, const char* device, const char* aliases,
                     const char* description);
// True when /etc/printcap.local is a regular file holding the queue's whole
// block.
bool printcapLocalHasBlock(const char* queue);
// Says of each printcap file whose whole block of the queue is not what the
// queue's definition makes of it (but for its date) that it no longer
// follows the definition: an editor's save undid a change. Nothing without
// a definition that can be read. The list of queues asks it of each.
void showBlockDrift(const char* queue);

// ---- blocks as the store's record of its queues ---------------------------------
// The queues whose whole blocks (both marker lines) a printcap text holds,
// in order.
std::vector<std::string> blockQueuesInText(const std::string& text);
// The queues with a block in /etc/printcap or /etc/printcap.local.
std::vector<std::string> printcapBlockQueues();
// True when /etc/printcap or /etc/printcap.local holds the queue's block.
bool printcapHasBlock(const char* queue);
// Removes the queue's blocks: from /etc/printcap.local first, then from
// /etc/printcap, so the spooler keeps the whole queue until the last step.
// A file without the block is left alone; 0, or -1 after a failed rewrite
// (printcap.local then has its block again).
int removePrintcapEntries(const StoreName& queue);
// The heaviest trace of the queue in /etc/printcap and /etc/printcap.local;
// file receives the file that holds it.
BlockTrace printcapTrace(const char* queue, std::string* file = nullptr);
// 0 when no printcap file holds a damaged block of the queue and, with
// inPrintcap, /etc/printcap holds its whole block: its blocks can then be
// replaced or removed. Else -1 after message 536 naming the file, before
// anything is changed.
int checkPrintcapBlocks(const char* queue, bool inPrintcap);
// 0 when no entry outside the queue's blocks includes (tc=) a name of the
// queue that goes: every name for a removal (keptAliases null), the names
// of its blocks but the queue's own and keptAliases (comma-separated) for
// a change. Else -1 after a message naming the entry and its file, before
// anything is changed.
int checkPrintcapInclusions(const char* queue, const char* keptAliases);

// ---- device nodes ----------------------------------------------------------------
// "/dev/.<device>"
std::string deviceNodePath(const char* device);
// The device number of /dev/null, which every device's node has; false when
// it cannot be had.
bool nullDeviceNumber(dev_t& number);
// Makes a character device at path (a host path) with that mode, number,
// owner and group (owner and group only when running as root); 0, or -1
// with errno and nothing left at path.
int makeNodeAt(const std::string& path, unsigned mode, dev_t number, uid_t owner, gid_t group);
// Makes the node of a new device (character device with the number of
// /dev/null, mode 0666, root's) or takes one of that number left at its
// place back to that; anything else at the place is refused (message
// 546 naming it). 0 or -1 with a message.
int makeDeviceNode(const char* device);
