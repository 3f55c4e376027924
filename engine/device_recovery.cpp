// The next device command's clean-up of a device command cut short: the
// temporary names of killed writers, and a boot entry written again for a
// device that a creation cut after its definition file, or a removal cut
// after its boot entry, left without one.
#include "engine/device_recovery.h"

#include <unistd.h>

#include "engine/device_boot.h"
#include "engine/store_lock.h"
#include "engine/vstore.h"
#include "runtime/nls.h"
#include "runtime/string_vector.h"

void putDevicesInOrder()
{
    if (geteuid() != 0)
        return;
    StoreLock lock;
    if (!lock.ok())
        return;
    removeStoreTemporaries(DEVICE_DIR);
    removeStaleBootEntryTemporaries();
    // Only devices as the commands write them (root's files with a single
    // link, naming the device): nobody else can make one appear.
    StringVector* devices = listDirectoryOfType(DEVICE_DIR, DEVICE_TYPE);
    for (unsigned i = 0; devices != nullptr && i < devices->count; i++) {
        const char* device = devices->items[i];
        if (hasBootEntry(device))
            continue;
        if (repairDeviceNode(device) == NodeRepair::Failed)
            continue;
        // A failure has said why; the device works on and the next
        // command tries again.
        if (writeBootEntry(device) == 0)
            NLSShow(msg::VNTBootEntryRewritten, MESSAGE_INFO, "R_VDev", nullptr,
                    device, bootEntryPath(device).c_str());
    }
    StringVectorFree(&devices);
}
