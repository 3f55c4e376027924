// The store lock (runtime/root_lock.h): held while a device or queue is
// created, changed, removed or put in order, and while a device's node is
// made again, so that no command sees another's half-made queue as an
// orphan and no removal sees its device's node made again behind it. Root
// taking it first gives the store's folders back to root where an earlier
// release gave them to the spooler's account (engine/store_dirs.h).
#pragma once

#include "engine/store_dirs.h"
#include "runtime/root_lock.h"

// A file only root can open: no other user can hold it. ok() is false when
// root could not take it (after a message); nested locks take it once.
class StoreLock {
public:
    StoreLock() : lock_(STORE_LOCK)
    {
        if (lock_.ok())
            claimStoreDirectories();
    }
    bool ok() const { return lock_.ok(); }

private:
    RootLock lock_;
};
