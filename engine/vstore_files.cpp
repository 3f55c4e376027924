// The host-path root of the spooler code.
#include "engine/vstore_files.h"

#include "runtime/root_lock.h"

namespace {
std::string* testRoot = nullptr;
}

void setSpoolerRootForTest(const char* root)
{
    delete testRoot;
    testRoot = root != nullptr && *root != '\0' ? new std::string(root) : nullptr;
    // The records and locks of the store move along.
    SetStateDirectoryForTest(testRoot ? (*testRoot + STATE_DIR).c_str() : nullptr);
}

std::string hostPath(const std::string& path)
{
    return testRoot == nullptr ? path : *testRoot + path;
}
