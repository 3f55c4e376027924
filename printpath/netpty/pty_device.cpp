// Unix98 pseudo-terminals behind the device link of a network device: the
// slave's owner, group and mode, and its raw modes.
#include "printpath/netpty/pty_device.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "printpath/common/notice.h"
#include "printpath/common/program.h"
#include "printpath/common/settings.h"

using namespace printpath;

namespace {

// The group of the spooler's account; false when none is known.
bool spooler_group(gid_t* gid)
{
    struct stat st;
    bool lp = lstat(kLpSpoolerMarker, &st) == 0 && S_ISREG(st.st_mode);
    struct passwd* pw = getpwnam(lp ? "lp" : "daemon");
    if (pw == nullptr)
        return false;
    *gid = pw->pw_gid;
    return true;
}

// Root and the spooler's group may write to the slave, nobody else: any
// writer could put data into the printer's stream or change the modes.
int restrict_slave(const char* name)
{
    gid_t gid = 0;
    bool known = spooler_group(&gid);
    if (chown(name, 0, known ? gid : 0) != 0 || chmod(name, known ? 0660 : 0600) != 0)
        return -1;
    trace("Device %s: group %d, mode %s\n", name, known ? (int)gid : 0, known ? "0660" : "0600");
    return 0;
}

// Holds raw, for good, the modes that decide what becomes of the bytes a
// writer writes: output processing (which the line discipline applies as
// they are written), the echo of the printer's answers into the stream,
// characters that flush it, and the stop and start characters that halt it
// or are put into it. Set back only after a writer went away, they would
// still change the first bytes of a writer that comes at once: held, a
// writer's change of them takes no effect (tcsetattr keeps them as they
// are). The other modes, which only shape what the writer reads back, stay
// the writer's to set and are put back to raw when it goes.
int hold_data_modes(int master)
{
    struct termios held;
    std::memset(&held, 0, sizeof held);
    held.c_iflag = IXON | IXOFF;
    held.c_oflag = OPOST;
    held.c_lflag = ECHO | ECHONL | ISIG;
    return ioctl(master, TIOCSLCKTRMIOS, &held);
}

// Lets go of the held modes, so that they can be set again.
int release_data_modes(int master)
{
    struct termios none;
    std::memset(&none, 0, sizeof none);
    return ioctl(master, TIOCSLCKTRMIOS, &none);
}

}  // namespace

int pty_make_raw(int master)
{
    // The modes of the slave side, read and set through the master.
    struct termios now;
    if (tcgetattr(master, &now) != 0)
        return -1;
    struct termios raw = now;
    cfmakeraw(&raw);
    if (now.c_iflag == raw.c_iflag && now.c_oflag == raw.c_oflag && now.c_cflag == raw.c_cflag &&
        now.c_lflag == raw.c_lflag && now.c_cc[VMIN] == raw.c_cc[VMIN] && now.c_cc[VTIME] == raw.c_cc[VTIME])
        return 0;
    return tcsetattr(master, TCSANOW, &raw) == 0 ? 1 : -1;
}

int open_pty_device(int* master, std::string* slave, bool debug)
{
    if (debug)
        std::printf("  trying master = %s\n", "/dev/ptmx");
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0)
        return -1;
    const char* name = nullptr;
    // Owner and mode are settled before the slave can be opened at all.
    if (grantpt(m) != 0 || (name = ptsname(m)) == nullptr || restrict_slave(name) != 0 || unlockpt(m) != 0) {
        close(m);
        return -1;
    }
    std::string slave_name = name;
    if (debug)
        std::printf("Slave name = %s\n", slave_name.c_str());
    int s = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s < 0 || pty_make_raw(m) < 0) {
        if (s >= 0)
            close(s);
        close(m);
        return -1;
    }
    if (hold_data_modes(m) != 0)
        trace("Device modes not held raw: %s\n", std::strerror(errno));
    // Not kept open: the master then tells when the last writer is gone,
    // which is the end of its job.
    close(s);
    *master = m;
    *slave = slave_name;
    return 0;
}

int pty_hang_up(int master)
{
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0)
        return -1;
    int s = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (s < 0)
        return -1;
    int r = ioctl(s, TIOCVHANGUP);
    close(s);
    if (r != 0)
        return -1;
    // The hang-up put the modes back to the kernel's first ones (output
    // processing on), which the hold would then keep: they are made raw
    // and held again before the next writer comes.
    if (release_data_modes(master) != 0 || pty_make_raw(master) < 0 || hold_data_modes(master) != 0)
        return -1;
    return 0;
}
