// A queue's place in the store for one command: its checked name, the paths
// of its directory and definition file (built once, for messages and for
// readers by path), and vir_queues, opened once, through which the queue's
// own directory is reached. Made under the store lock, which gives
// vir_queues back to root first. Move-only: it owns that descriptor.
#pragma once

#include <string>

#include "engine/store_name.h"
#include "runtime/unique_fd.h"

class QueueFolder {
public:
    explicit QueueFolder(StoreName name);
    QueueFolder(QueueFolder&&) = default;
    QueueFolder& operator=(QueueFolder&&) = default;

    const StoreName& name() const { return name_; }
    const char* c_str() const { return name_.c_str(); }
    // "/var/spool/corvane/vir_queues/<queue>", its "/.<queue>", and ".<queue>".
    const std::string& dirPath() const { return dirPath_; }
    const std::string& filePath() const { return filePath_; }
    const std::string& fileName() const { return fileName_; }

    // vir_queues as the store's rule takes it (openStoreDirectory); -1 with
    // errno while it cannot be opened (tried again at the next call).
    int queues() const;
    // Opens the queue's own directory by that rule; -1 with errno (ENOENT:
    // missing; storeDirectoryRefused: not as the commands make it).
    int openDirectory() const;
    // Anything at the directory's place, by lstat.
    bool exists() const;

private:
    StoreName name_;
    std::string dirPath_, filePath_, fileName_;
    // Opened at the first use.
    mutable UniqueFd queues_;
};
