// Unix98 pseudo-terminals behind the device link of a network device.
#include "printpath/netpty/pty_device.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "printpath/common/program.h"

int open_pty_device(int* master, int* slave, const std::string& link_path, bool debug)
{
    if (debug)
        std::printf("  trying master = %s\n", "/dev/ptmx");
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0)
        return -1;
    const char* name = nullptr;
    if (grantpt(m) != 0 || unlockpt(m) != 0 || (name = ptsname(m)) == nullptr) {
        close(m);
        return -1;
    }
    std::string slave_name = name;
    if (debug)
        std::printf("Slave name = %s\n", slave_name.c_str());
    int s = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s < 0) {
        close(m);
        return -1;
    }
    // The job's bytes must reach the printer exactly as written.
    struct termios t;
    if (tcgetattr(s, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(s, TCSANOW, &t);
    }
    chmod(slave_name.c_str(), 0622);
    unlink(link_path.c_str());
    printpath::pause_seconds(5);
    if (symlink(slave_name.c_str(), link_path.c_str()) != 0) {
        close(s);
        close(m);
        return -1;
    }
    *master = m;
    *slave = s;
    return 0;
}
