// The boot entries of the device nodes: /dev is rebuilt at every boot, so
// each device keeps a systemd-tmpfiles entry that makes its node /dev/.<device>
// again, as the node was made. Written with the device, removed with it.
#pragma once

#include <string>
#include <sys/types.h>

#include "engine/store_name.h"

constexpr const char* BOOT_NODES_DIR = "/etc/tmpfiles.d";

// "/etc/tmpfiles.d/corvane-<device>.conf"
std::string bootEntryPath(const char* device);
// The file's text for a node of that mode, owner, group and device number.
std::string bootEntryText(const char* device, unsigned mode, const std::string& owner,
                          const std::string& group, unsigned major, unsigned minor);
// What a device's entry says of its node.
struct BootEntry {
    unsigned mode = 0666;
    uid_t owner = 0;  // root where the entry's name no longer resolves
    gid_t group = 0;
    unsigned major = 0, minor = 0;
};
// How reading a device's entry ended.
enum class EntryRead {
    None,     // no entry (or none the system lets be read), or no line for the node
    Read,     // entry filled
    Refused,  // the rule for system files refused it (no regular file, a folder
              // of another account's on its way): LastPathRefusal names it
};
EntryRead readBootEntry(const char* device, BootEntry& entry);
// Writes the device's entry from its node as it is now, which must be a
// character device with the number of the entry it has (or, without one,
// of /dev/null): another node there is refused (message 546 naming it),
// and so is an entry the rule for system files refuses (named);
// 0, or -1 after a message. created (when given) tells whether there was
// no entry before.
int writeBootEntry(const char* device, bool* created = nullptr);
// Removes the device's entry (the temporary files of its killed writes go
// with removeStaleBootEntryTemporaries); 0 also when there is none, -1
// after a message. kept (when given) receives the text removed ("" when
// there was none).
int removeBootEntry(const StoreName& device, std::string* kept = nullptr);
// Writes a removed entry back as it was; 0, or -1 after a message.
int putBootEntryBack(const StoreName& device, const std::string& text);
// True when the device has an entry file (whatever it holds).
bool hasBootEntry(const char* device);
// Message 2937: the device's node has the number found, not the one its
// entry (or, without one, /dev/null) gives it.
void showForeignNode(const char* device, dev_t found, dev_t expected);
// Makes a device's node again where it is missing (a reboot rebuilds /dev),
// as its entry says (mode, owner, group, number), or as a new device's node
// without one, under the store lock: Present when it is there, Remade when
// it was made again (message 608), Failed when it could not be made
// (message 609), the lock not taken, or a node of another number is in its
// place (message 2937), NoDevice when the device has no definition file as
// the commands write it (any more): nothing is made. An entry the rule
// for system files refuses is named (with its owner) and fails the repair,
// whatever the node.
enum class NodeRepair { Failed = -1, Present = 0, Remade = 1, NoDevice = 2 };
NodeRepair repairDeviceNode(const char* device);
// Removes the temporary files that killed writes of the entries left in
// /etc/tmpfiles.d. An entry itself goes only with its own device (rmvntdev),
// never because its device file was not seen. The caller holds the store
// lock, which every writer of the entries holds.
void removeStaleBootEntryTemporaries();
