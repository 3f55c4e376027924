// The virtual device and queue store under /var/spool/corvane: device
// definition files in vir_devices, queue directories with their ".<queue>"
// definition files in vir_queues, both tag=value lines written from a form
// tree; creating, changing, listing, showing and removing them.
#pragma once

#include <string>

#include "runtime/string_vector.h"

struct NodePtr;
class QueueFolder;

constexpr const char* SPOOL_ROOT = "/var/spool/corvane";
constexpr const char* DEVICE_DIR = "/var/spool/corvane/vir_devices";
constexpr const char* QUEUE_DIR = "/var/spool/corvane/vir_queues";
constexpr const char* LP_OWNER_MARKER = "/usr/corvane/etc/redhat7";
// The empty marker file of vir_devices (makeDeviceDirMarker).
constexpr const char* DEVICE_DIR_MARKER = "irix.device.DO.NOT.Delete";
// Largest definition file that counts as valid, plus one.
constexpr long DEFINITION_FILE_LIMIT = 5000;

enum StoreType : int { ANY_FILE = 0, DEVICE_TYPE = 1, QUEUE_TYPE = 2, PDD_TYPE = 3 };

// The value a form tree gives for tag, as the definition file would hold it
// (the first item with that tag, depth first); "" when there is none.
std::string formValue(NodePtr* tree, const char* tag);
// The definition lines of a form tree ("tag=value\n" per tagged value);
// false (after a message) when a value cannot go into a line.
bool definitionText(NodePtr* tree, std::string& text);

int createVirtualDevice(NodePtr* tree);
int createVirtualQueue(NodePtr* tree);
int changeVirtualDevice(NodePtr* tree);
int changeVirtualQueue(NodePtr* tree);
int removeVirtualDevice(const char* name);
int removeVirtualQueue(const char* name);
int showVirtualDevice(const char* name);
int showVirtualQueue(const char* name);

int loadDefinitionFile(const char* path);
int writeDefinitionFile(const char* path, NodePtr* tree);
// Copies the value of the first line with that tag; 0, or -1 when absent.
int readKeyValue(const char* path, const char* tag, std::string& value);
int readKeyValue(const char* path, const char* tag, char* buffer, size_t size);
int makeSpoolDirectory(const char* path);
// A file's type by lstat.
enum class FileType {
    Other = -1,  // missing, or of another type
    Regular = 0,
    Directory = 1,
    CharacterDevice = 2,
    BlockDevice = 3,
    SymbolicLink = 4,
    Fifo = 6,
};
FileType fileTypeOf(const char* path);
bool virtualDeviceExists(const char* name);
bool virtualQueueExists(const char* name);
// Sorted names of valid devices, valid queues known to the spooler, and
// printer definition databases; null on failure. Each call makes a new
// vector, which the caller frees.
StringVector* listVirtualDevices();
StringVector* listVirtualQueues();
// The names rmvntque offers: every queue directory and every queue block in
// the printcap files, whole or left half made or half removed by a killed
// command.
StringVector* listRemovableQueues();
// The names rmvntdev offers: every entry of vir_devices but the marker,
// also one that is no device as the commands write it (another owner's, a
// link), which nothing else can then take away.
StringVector* listRemovableDevices();
// A queue directory without a block in the printcap files: what a killed
// creation or removal leaves. No spooler entry leads to it.
bool isOrphanQueue(const char* name);
// Under the store lock, finishes or undoes what a command on the queue cut
// short left (recoverQueue, queue_record.h); its result.
int putQueueInOrder(const char* name);
// Deletes a queue's directory and everything in it (the definition file
// last), relative to its descriptor, then the record of an unfinished
// command; 0, or -1 after a message: 564, or the refusal of a directory
// that is not as the commands made it (a link, another owner).
int removeQueueDirectory(const QueueFolder& queue);
// True when the queue's definition file is one as the commands write it (a
// regular file of root's with a single link, of at most 4,999 bytes) and
// names this queue, its text then in text; otherwise false, after a message
// unless quiet.
bool queueDefinitionUsable(const QueueFolder& queue, std::string& text, bool quiet);
// What a queue's printcap block is made of, as its definition says.
struct QueueBlockValues {
    std::string device, aliases, description;
};
// The block's values from a usable definition (a file without an alias or
// description line had none); false when it is not usable (a message
// unless quiet) or names no device (no message).
bool queueBlockValues(const QueueFolder& queue, QueueBlockValues& values, bool quiet);
// True when the device's definition file is one as the commands write it
// and names this device (quiet).
bool deviceDefinitionUsable(const char* device);
StringVector* listPrinterDefinitions();
// Removes the temporary files that killed writers left in a store
// directory: those of new files (".new.<name>.XXXXXX", which may already
// be a second link of the file made) and of rewrites (".<name>.XXXXXX").
// Only under the store lock, which every writer there holds.
void removeStoreTemporaries(const char* dir);
StringVector* listDirectoryOfType(const char* directory, int type);
bool isThisType(const char* name, int type);
// Makes the marker file of vir_devices when it is absent: an empty regular
// file of root's that only root can write (0644, as the store's files); one
// there that is no regular file, or has another link, is left alone. 0, or
// -1.
int makeDeviceDirMarker();

// Paths of the store.
std::string deviceFilePath(const char* device);
std::string queueDirPath(const char* queue);
std::string queueFilePath(const char* queue);
