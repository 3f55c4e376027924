// The record a rewrite keeps in the file's folder, ".<name>.own", from
// before it exchanges its temporary file with the file until that
// temporary file is settled: which temporary file, and what the rewrite
// wrote and read. The next rewrite of a killed one tells by it the
// rewrite's own files from a text that another program saved.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

// One file as a rewrite knew it: the same file (device, inode), its size
// and a hash of its text. A mark of nothing has known false.
struct FileMark {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    uint64_t hash = 0;
};

struct ReplaceRecord {
    std::string temp;  // the temporary file's name in the folder
    FileMark written;  // the file the rewrite wrote
    FileMark read;     // the file it read (not known: there was none)
};

// A hash of a text (64-bit FNV-1a).
uint64_t TextHash(const std::string& text);
// The mark of a file the rewrite holds open or knows by fstat, with its text.
FileMark MarkOf(dev_t dev, ino_t ino, const std::string& text);

// The record's name for the file name: ".<name>.own".
std::string ReplaceRecordName(const std::string& name);
// Writes the record (mode 0600, never through a link); false with errno.
bool WriteReplaceRecord(int dirfd, const std::string& name, const ReplaceRecord& record);
// Reads the record; false when there is none or it is not whole (a write
// that was killed: nothing had been exchanged yet).
bool ReadReplaceRecord(int dirfd, const std::string& name, ReplaceRecord& record);
void RemoveReplaceRecord(int dirfd, const std::string& name);

// True when file in dirfd is the marked file, as it was: the same file, of
// its size, with its text (read without following a link, a regular file).
bool FileIsMarked(int dirfd, const std::string& file, const FileMark& mark);
