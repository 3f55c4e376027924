// Mailers started without waiting, fed from a file in memory.
#include "printpath/common/mailer.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "printpath/common/privilege.h"

namespace printpath {

namespace {

std::vector<pid_t>& running()
{
    static std::vector<pid_t> pids;
    return pids;
}

// The message in an unlinked file in memory, read from its start; -1 when
// it cannot be made.
int message_file(const std::string& text)
{
    int fd = memfd_create("notice-mail", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t off = 0;
    while (off < text.size()) {
        ssize_t n = write(fd, text.data() + off, text.size() - off);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return -1;
        }
        off += (size_t)n;
    }
    if (lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int start_mailer(const std::string& path, const std::string& address, const std::string& text)
{
    reap_mailers();
    int fd = message_file(text);
    if (fd < 0)
        return -1;
    // -i: a line of a printer's response holding only "." does not end the
    // message early; the message ends with the file.
    const char* argv[] = {"sendmail", "-i", address.c_str(), nullptr};
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(fd);
        return -1;
    }
    if (pid == 0) {
        // Only calls safe after a fork of a program with threads.
        if (fd == 0)
            fcntl(0, F_SETFD, 0);
        else
            dup2(fd, 0);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        closefrom(3);
        privilege_drop_for_good();
        execv(path.c_str(), (char* const*)argv);
        _exit(127);
    }
    close(fd);
    running().push_back(pid);
    return 0;
}

size_t reap_mailers()
{
    std::vector<pid_t>& pids = running();
    for (size_t i = 0; i < pids.size();) {
        int status;
        pid_t r = waitpid(pids[i], &status, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR)) {
            ++i;
            continue;
        }
        pids[i] = pids.back();
        pids.pop_back();
    }
    return pids.size();
}

}  // namespace printpath
