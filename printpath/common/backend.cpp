// Copying a job to a local printer device through the delivery loop, and
// the clean-up after a signal.
#include "printpath/common/backend.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "printpath/common/delivery.h"
#include "printpath/common/program.h"
#include "runtime/caller_file.h"
#include "runtime/nls.h"

namespace printpath {

namespace {

// The device the clean-up after a signal releases.
BackendDevice* current = nullptr;

// A caught signal ends the copy: the interrupt messages, the lock released
// and the device closed; the job was not written whole.
int signal_end(int sig)
{
    BackendDevice& d = *current;
    NLSFPrint(stderr, msg::CATSinterruptsignal);
    int name = sig == SIGHUP ? msg::CATShangup
             : sig == SIGINT ? msg::CATSctrlc
             : sig == SIGQUIT ? msg::CATSquit
                              : msg::CATSterm;
    NLSFPrint(stderr, name);
    NLSFPrint(stderr, msg::CATScleanup);
    // What the line still holds of the abandoned job is dropped, so that
    // the close does not wait for a printer that stopped taking data.
    if (d.fd >= 0 && d.serial)
        tcflush(d.fd, TCOFLUSH);
    if (d.fd >= 0 && lockf(d.fd, F_ULOCK, 0) != 0) {
        if (d.serial)
            NLSFPrint(stderr, msg::CATSnoreleaselock2, d.program);
        else
            NLSFPrint(stderr, msg::CATSnoreleaselock, d.program, d.path);
    } else if (d.fd >= 0 && close(d.fd) != 0) {
        NLSFPrint(stderr, msg::CATScantclose2, d.program);
    } else {
        NLSFPrint(stderr, msg::CATSdone);
    }
    std::fflush(stderr);
    return kStatusNotPrinted;
}

// The write of a block failed: said once, naming the device.
void write_failed(const BackendDevice& d)
{
    NLSFPrint(stderr, msg::CATSwritefailed, d.program, d.path);
}

}  // namespace

int apply_line_settings(struct termios* t, int bits, const char* parity, const char* protocol)
{
    int rc = 0;
    t->c_cflag &= ~CSIZE;
    t->c_cflag |= bits == 7 ? CS7 : CS8;
    if (std::strcmp(parity, "none") == 0) {
        t->c_cflag &= ~PARENB;
    } else if (std::strcmp(parity, "even") == 0) {
        t->c_cflag |= PARENB;
        t->c_cflag &= ~PARODD;
    } else if (std::strcmp(parity, "odd") == 0) {
        t->c_cflag |= PARENB | PARODD;
    } else if (std::strcmp(parity, "ignore") == 0) {
        t->c_cflag |= PARENB;
        t->c_iflag |= IGNPAR;
        t->c_iflag &= ~INPCK;
    } else {
        rc = -1;
    }
    t->c_oflag = 0;
    t->c_lflag = 0;
    if (std::strcmp(protocol, "xon_xoff") == 0) {
        t->c_iflag = IXON | IXOFF;
    } else if (std::strcmp(protocol, "dtr") == 0) {
        t->c_iflag &= ~(IXON | IXOFF);
        t->c_cflag |= CRTSCTS;
    }
    return rc;
}

void backend_signals(BackendDevice& d)
{
    static const int handled[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, 0};
    current = &d;
    set_signal_status(signal_end);
    install_signal_handlers(handled);
    // A reader that went away fails the write (EPIPE), which is said.
    signal(SIGPIPE, SIG_IGN);
}

int backend_copy(BackendDevice& d, size_t block)
{
    std::vector<char> buf(block);
    set_nonblocking(d.fd, true);
    for (;;) {
        // The wait for input ends on a signal that came since the last look.
        struct pollfd p = {d.in_fd, POLLIN, 0};
        if (wait_poll(&p, 1, -1) < 0 && errno == EINTR)
            check_signals();
        check_signals();
        ssize_t n = read(d.in_fd, buf.data(), buf.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0) {
            std::perror(d.program);
            return kStatusNotPrinted;
        }
        if (n == 0)
            return 0;
        size_t written = 0;
        int err = 0;
        WriteEnd end;
        while ((end = write_block(d.fd, buf.data(), (size_t)n, &written, &err)) == WriteEnd::Interrupted)
            check_signals();
        if (end == WriteEnd::Failed) {
            // Nothing after the failed write may reach the printer.
            write_failed(d);
            return kStatusNotPrinted;
        }
    }
}

int backend_finish(BackendDevice& d)
{
    if (lockf(d.fd, F_ULOCK, 0) != 0) {
        NLSFPrint(stderr, msg::CATSnoreleaselock, d.program, d.path);
        return -1;
    }
    if (close(d.fd) != 0) {
        NLSFPrint(stderr, msg::CATScantclose, d.program, d.path);
        return -1;
    }
    d.fd = -1;
    if (d.in_fd > 0)
        close(d.in_fd);
    return 0;
}

bool backend_file_exists(const char* program, const char* path)
{
    struct stat st;
    if (stat(path, &st) == 0)
        return true;
    NLSFPrint(stderr, msg::CATSnofile, program, path);
    return false;
}

int backend_open(BackendDevice& d, const std::string& file)
{
    backend_signals(d);
    if (!file.empty()) {
        // Opened with the rights of the user who named it: a regular file only.
        UniqueFd in;
        SystemFile r = OpenCallerFile(file, O_RDONLY, 0, in);
        if (r != SYSTEM_FILE_OK) {
            if (r == SYSTEM_FILE_REFUSED)
                ShowPathRefused(MESSAGE_ERROR, "Refused");
            else
                NLSFPrint(stderr, msg::CATSnofile, d.program, file.c_str());
            return -1;
        }
        d.in_fd = in.release();
    }
    // An open that waits for the device ends on a caught signal as every
    // other wait does: the interrupt messages and the status of a job not
    // printed.
    while ((d.fd = open(d.path, O_WRONLY | O_NOCTTY | O_CLOEXEC)) < 0 && errno == EINTR)
        check_signals();
    if (d.fd < 0) {
        NLSFPrint(stderr, msg::CATScantopen, d.program, d.path);
        return -1;
    }
    while (lockf(d.fd, F_LOCK, 0) != 0) {
        if (errno == EINTR) {
            check_signals();
            continue;
        }
        NLSFPrint(stderr, msg::CATSexclusivelock, d.program, d.path);
        return -1;
    }
    return 0;
}

int backend_run(BackendDevice& d, size_t block)
{
    int status = backend_copy(d, block);
    if (backend_finish(d) != 0)
        return -1;
    // A signal that came as the input ended (a spooler signals the whole
    // process group) is not dropped.
    check_signals();
    return status;
}

}  // namespace printpath
