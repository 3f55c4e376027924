// The boot entries of the device nodes: /dev is rebuilt at every boot, so
// each device keeps a systemd-tmpfiles entry that makes its node /dev/.<device>
// again, as the node was made. Written with the device, removed with it.
#pragma once

#include <string>

constexpr const char* BOOT_NODES_DIR = "/etc/tmpfiles.d";

// "/etc/tmpfiles.d/corvane-<device>.conf"
std::string bootEntryPath(const char* device);
// The file's text for a node of that mode, owner, group and device number.
std::string bootEntryText(const char* device, unsigned mode, const std::string& owner,
                          const std::string& group, unsigned major, unsigned minor);
// Writes the device's entry from its node as it is now (which must be a
// character device); 0, or -1 after a message. created (when given) tells
// whether there was no entry before.
int writeBootEntry(const char* device, bool* created = nullptr);
// Removes the device's entry; 0 also when there is none, -1 after a message.
int removeBootEntry(const char* device);
