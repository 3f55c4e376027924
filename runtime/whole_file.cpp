// Reading and writing whole files and descriptors.
#include "runtime/whole_file.h"

#include <cerrno>
#include <unistd.h>

#include "runtime/system_files.h"

bool ReadAllFromFd(int fd, std::string& out)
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

bool WriteAllToFd(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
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
