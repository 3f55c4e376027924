// Copying a job to a local printer device, and the clean-up after a signal.
#include "printpath/common/backend.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "runtime/nls.h"

namespace printpath {

namespace {

volatile sig_atomic_t noted = 0;

void note(int sig)
{
    if (noted == 0)
        noted = sig;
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

void backend_signals()
{
    struct sigaction sa = {};
    sa.sa_handler = note;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM})
        sigaction(s, &sa, nullptr);
}

void backend_check_signal(BackendDevice& d)
{
    int sig = noted;
    if (sig == 0)
        return;
    NLSFPrint(stderr, msg::CATSinterruptsignal);
    int name = sig == SIGHUP ? msg::CATShangup
             : sig == SIGINT ? msg::CATSctrlc
             : sig == SIGQUIT ? msg::CATSquit
                              : msg::CATSterm;
    NLSFPrint(stderr, name);
    NLSFPrint(stderr, msg::CATScleanup);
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
    std::exit(-1);
}

int backend_copy(BackendDevice& d, size_t block)
{
    std::vector<char> buf(block);
    int status = 0;
    for (;;) {
        backend_check_signal(d);
        ssize_t n = read(d.in_fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            std::perror(d.program);
            return -1;
        }
        if (n == 0)
            return status;
        size_t off = 0;
        while (off < (size_t)n) {
            ssize_t w = write(d.fd, buf.data() + off, (size_t)n - off);
            if (w < 0 && errno == EINTR) {
                backend_check_signal(d);
                continue;
            }
            if (w <= 0) {
                NLSFPrint(stderr, msg::CATSwritefailed, d.program, d.path);
                status = -1;
                break;
            }
            off += (size_t)w;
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
    backend_signals();
    if (!file.empty()) {
        d.in_fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (d.in_fd < 0) {
            NLSFPrint(stderr, msg::CATSnofile, d.program, file.c_str());
            return -1;
        }
    }
    d.fd = open(d.path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (d.fd < 0) {
        NLSFPrint(stderr, msg::CATScantopen, d.program, d.path);
        return -1;
    }
    while (lockf(d.fd, F_LOCK, 0) != 0) {
        if (errno == EINTR) {
            backend_check_signal(d);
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
    return status;
}

}  // namespace printpath
