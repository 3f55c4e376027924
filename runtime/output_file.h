// Files a program writes outside the store by appending to them or by
// emptying and writing them: trace files, job logs, accounting files. A
// final link is never followed, a FIFO or device never opened or waited
// on, and only a regular file is written, checked through its descriptor
// before it is emptied. Root reaches it by the rule for system files
// (runtime/system_files.h) and writes no file that has another name too
// (a hard link); another user writes where the user may, and a program
// that holds more rights than its user writes with the user's rights
// (runtime/caller_file.h).
#pragma once

#include <string>

#include "runtime/system_files.h"
#include "runtime/unique_fd.h"

// What is done to a file that is there.
enum class OutputStart {
    Append,  // written at its end
    Empty,   // emptied, then written
};

// Opens path for writing (created with mode 0644 when missing). fd is valid
// only with SYSTEM_FILE_OK; after SYSTEM_FILE_REFUSED LastPathRefusal()
// says why, and nothing was changed.
SystemFile OpenOutputFile(const std::string& path, OutputStart start, UniqueFd& fd);
