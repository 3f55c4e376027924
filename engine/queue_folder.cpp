// A queue's name, paths and folder of queues, taken once per command.
#include "engine/queue_folder.h"

#include <sys/stat.h>

#include "engine/store_dirs.h"
#include "engine/vstore.h"
#include "engine/vstore_files.h"

QueueFolder::QueueFolder(StoreName name)
    : name_(std::move(name)),
      dirPath_(queueDirPath(name_.c_str())),
      fileName_("." + name_.str())
{
    // Built here, not in the initializer list: filePath_ is declared before fileName_, so there it
    // would read an unbuilt fileName_.
    filePath_ = dirPath_ + "/" + fileName_;
}

int QueueFolder::queues() const
{
    // A failed open leaves queues_ invalid, so the next call tries again.
    if (!queues_.valid())
        queues_.reset(openStoreDirectory(QUEUE_DIR));
    return queues_.get();
}

int QueueFolder::openDirectory() const
{
    int parent = queues();
    return parent < 0 ? -1 : openStoreSubdirectory(parent, name_.c_str());
}

bool QueueFolder::exists() const
{
    struct stat st;
    // lstat does not follow a symlink, so a symlink there also counts.
    return lstat(hostPath(dirPath_).c_str(), &st) == 0;
}
