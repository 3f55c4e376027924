// The host-path root of the spooler code.
#include "engine/vstore_files.h"

namespace {
std::string* testRoot = nullptr;
}

void setSpoolerRootForTest(const char* root)
{
    delete testRoot;
    testRoot = root != nullptr && *root != '\0' ? new std::string(root) : nullptr;
}

std::string hostPath(const std::string& path)
{
    return testRoot == nullptr ? path : *testRoot + path;
}
