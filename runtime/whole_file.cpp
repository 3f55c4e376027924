// Reading and writing whole files and descriptors.
#include "runtime/whole_file.h"

#include <cerrno>
#include <unistd.h>

#include "runtime/system_files.h"

bool WriteAllToFd(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        // A write interrupted before it wrote anything is retried.
        if (n < 0 && errno == EINTR)
            continue;
        // A write that reports 0 bytes counts as a failure; otherwise the loop could spin forever.
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& out)
{
    return ReadSystemFile(path, kSystemFileLimit, out) == SYSTEM_FILE_OK;
}
