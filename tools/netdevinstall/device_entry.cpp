// Recognising the /dev entries of network devices.
#include "tools/netdevinstall/device_entry.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

bool isPtySlaveName(const std::string& name)
{
    const std::string pts = "/dev/pts/";
    if (name.compare(0, pts.size(), pts) == 0 && name.size() > pts.size())
        return name.find_first_not_of("0123456789", pts.size()) == std::string::npos;
    const std::string bsd = "/dev/tty";
    return name.size() == bsd.size() + 2 && name.compare(0, bsd.size(), bsd) == 0 &&
           std::string("pqrs").find(name[bsd.size()]) != std::string::npos &&
           std::string("0123456789abcdef").find(name[bsd.size() + 1]) != std::string::npos;
}

bool isNetworkDeviceEntry(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    if (S_ISREG(st.st_mode))
        return st.st_size == 0;
    if (!S_ISLNK(st.st_mode))
        return false;
    char target[PATH_MAX];
    ssize_t n = readlink(path.c_str(), target, sizeof target);
    return n > 0 && (size_t)n < sizeof target && isPtySlaveName(std::string(target, (size_t)n));
}
