// Reading whole files; the host-path root of the spooler code.
#include "engine/vstore_files.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string* testRoot = nullptr;

bool readAll(int fd, std::string& out)
{
    out.clear();
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buf, (size_t)n);
    }
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& content)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = readAll(fd, content);
    close(fd);
    return ok;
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
