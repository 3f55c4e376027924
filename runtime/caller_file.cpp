// Opening a file the user named with the user's own rights: in the process
// while it holds just those, else in a child that drops to them and hands
// the descriptor back over a socket pair.
#include "runtime/caller_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "runtime/signals.h"

namespace {

struct Caller {
    bool noted = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;  // sorted
};
// As noted at the start; until then the real ids and the groups the
// process has (a program that does not change its real ids).
Caller caller;

std::vector<gid_t> currentGroups()
{
    int n = getgroups(0, nullptr);
    std::vector<gid_t> groups(n > 0 ? (size_t)n : 0);
    if (n > 0 && getgroups(n, groups.data()) < 0)
        groups.clear();
    std::sort(groups.begin(), groups.end());
    return groups;
}

void takeCaller()
{
    if (caller.noted)
        return;
    caller.uid = getuid();
    caller.gid = getgid();
    caller.groups = currentGroups();
}

bool callerRights()
{
    takeCaller();
    return geteuid() == caller.uid && getegid() == caller.gid && currentGroups() == caller.groups;
}

// What the child answers: the open's errno (0: the descriptor comes with
// it), and for a link what lstat said of it.
struct Reply {
    int err;
    int haveStat;
    struct stat st;
};

const int kUserSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

// In the child: become the caller for good, open, send. Only system calls
// from here on (the parent may have had threads).
[[noreturn]] void openAsCaller(int sock, const char* path, int flags, mode_t mode, bool setGroups)
{
    // Neither the user nor a core file may read the copy of root's memory.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // The user's signals end the child, which ends the parent's wait.
    for (int sig : kUserSignals)
        signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if ((setGroups && setgroups(caller.groups.size(), caller.groups.data()) != 0) ||
        setresgid(caller.gid, caller.gid, caller.gid) != 0 ||
        setresuid(caller.uid, caller.uid, caller.uid) != 0)
        _exit(127);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    Reply reply;
    std::memset(&reply, 0, sizeof reply);
    int fd = open(path, flags, mode);
    reply.err = fd < 0 ? errno : 0;
    if (fd < 0 && reply.err == ELOOP && lstat(path, &reply.st) == 0)
        reply.haveStat = 1;
    struct iovec iov = {&reply, sizeof reply};
    struct msghdr msg;
    std::memset(&msg, 0, sizeof msg);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (fd >= 0) {
        std::memset(control, 0, sizeof control);
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        struct cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    _exit(sendmsg(sock, &msg, MSG_NOSIGNAL) == (ssize_t)sizeof reply ? 0 : 127);
}

// Waits for the child's reply: the descriptor (or -1) and the reply; false
// when the child ended without one (errno EINTR when a signal ended it).
bool takeReply(int sock, pid_t child, Reply& reply, int& fd)
{
    fd = -1;
    struct iovec iov = {&reply, sizeof reply};
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    struct msghdr msg;
    for (;;) {
        std::memset(&msg, 0, sizeof msg);
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n = recvmsg(sock, &msg, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR) {
            // A signal the program handles ends the wait (and the child).
            if (PendingSignal() != 0) {
                kill(child, SIGKILL);
                errno = EINTR;
                return false;
            }
            continue;
        }
        if (n != (ssize_t)sizeof reply) {
            // The child ended without an answer: the user ended it, or it
            // could not take the user's ids.
            errno = EINTR;
            return false;
        }
        break;
    }
    for (struct cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS &&
            c->cmsg_len == CMSG_LEN(sizeof(int)))
            std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    return true;
}

void reap(pid_t child)
{
    int saved = errno;
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    errno = saved;
}

// Opens through a child holding only the caller's rights.
SystemFile openThroughChild(const std::string& path, int flags, mode_t mode, UniqueFd& fd,
                            Reply& reply)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return SYSTEM_FILE_FAILED;
    UniqueFd ours(pair[0]), theirs(pair[1]);
    // Prepared before the fork: the child only makes system calls.
    bool setGroups = currentGroups() != caller.groups;
    const char* name = path.c_str();
    pid_t child = fork();
    if (child < 0)
        return SYSTEM_FILE_FAILED;
    if (child == 0) {
        close(pair[0]);
        openAsCaller(pair[1], name, flags, mode, setGroups);
    }
    theirs.reset();
    int got = -1;
    bool answered = takeReply(ours.get(), child, reply, got);
    reap(child);
    if (!answered)
        return SYSTEM_FILE_FAILED;
    fd.reset(got);
    if (reply.err != 0 || !fd.valid()) {
        fd.reset();
        errno = reply.err != 0 ? reply.err : EIO;
        return SYSTEM_FILE_FAILED;
    }
    return SYSTEM_FILE_OK;
}

}  // namespace

bool HoldsCallerRights()
{
    return callerRights();
}

void NoteCaller()
{
    if (caller.noted)
        return;
    takeCaller();
    caller.noted = true;
}

SystemFile OpenCallerFile(const std::string& path, int flags, mode_t mode, UniqueFd& fd,
                          struct stat* seen)
{
    fd.reset();
    flags |= O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Reply reply;
    std::memset(&reply, 0, sizeof reply);
    SystemFile r = SYSTEM_FILE_OK;
    if (callerRights()) {
        fd.reset(open(path.c_str(), flags, mode));
        if (!fd.valid()) {
            reply.err = errno;
            r = SYSTEM_FILE_FAILED;
            if (reply.err == ELOOP && lstat(path.c_str(), &reply.st) == 0)
                reply.haveStat = 1;
        }
    } else {
        r = openThroughChild(path, flags, mode, fd, reply);
    }
    if (r != SYSTEM_FILE_OK) {
        int err = errno;
        if (err == ENOENT)
            return SYSTEM_FILE_MISSING;
        if (err == ELOOP && reply.haveStat)
            return RefusePath(PathFault::Link, path, path, reply.st);
        errno = err;
        return r;
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0) {
        fd.reset();
        return SYSTEM_FILE_FAILED;
    }
    if (seen != nullptr)
        *seen = st;
    if (!S_ISREG(st.st_mode)) {
        fd.reset();
        return RefusePath(PathFault::NotRegular, path, path, st);
    }
    return SYSTEM_FILE_OK;
}

SystemFile ReadCallerFile(const std::string& path, size_t limit, std::string& out)
{
    out.clear();
    UniqueFd fd;
    SystemFile r = OpenCallerFile(path, O_RDONLY, 0, fd);
    return r == SYSTEM_FILE_OK ? ReadBoundedFd(fd.get(), limit, path, path, out) : r;
}
