// The file mask, resource limits and signal state that halvern_filter sets
// before it hands the process to root's script.
#include "printpath/halvern_filter/root_state.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace printpath {
namespace {

// The resource limits root's script runs with: those a login gives root,
// not the caller's (a spooler account that lowered them could cut the
// script short, or have it dump its users' jobs). Where the system does
// not let a hard limit be raised (a container without the right), a
// limit goes as far as the one there allows; a needed one that stays
// short of root's refuses the run.
struct RootLimit {
    int resource;
    rlim_t soft, hard;
    bool needed;
};
constexpr rlim_t kUnlimited = RLIM_INFINITY;
const RootLimit kRootLimits[] = {
    {RLIMIT_CPU, kUnlimited, kUnlimited, true},    {RLIMIT_FSIZE, kUnlimited, kUnlimited, true},
    {RLIMIT_DATA, kUnlimited, kUnlimited, true},   {RLIMIT_STACK, 8u << 20, kUnlimited, true},
    {RLIMIT_CORE, 0, kUnlimited, true},            {RLIMIT_RSS, kUnlimited, kUnlimited, true},
    {RLIMIT_AS, kUnlimited, kUnlimited, true},     {RLIMIT_NOFILE, 1024, 524288, true},
    {RLIMIT_NPROC, kUnlimited, kUnlimited, false}, {RLIMIT_MEMLOCK, 8u << 20, 8u << 20, false},
    {RLIMIT_LOCKS, kUnlimited, kUnlimited, false},
};

// The C library refuses to change the two real-time signals it keeps for
// itself, but a caller may have left them ignored, which outlives exec: the
// kernel is asked directly. An action of all zeroes is the default one in
// the kernel's layout on every architecture. (KILL and STOP stay refused.)
void reset_kept_signal(int sig)
{
    unsigned char zeroes[64] = {};
    syscall(SYS_rt_sigaction, sig, zeroes, nullptr, (NSIG - 1) / 8);
}

}  // namespace

void TightenFileMask()
{
    mode_t caller = umask(022);
    umask(caller | 022);
}

bool SetRootLimits()
{
    for (const RootLimit& l : kRootLimits) {
        struct rlimit wanted = {l.soft, l.hard};
        if (setrlimit(l.resource, &wanted) == 0)
            continue;
        struct rlimit now;
        if (getrlimit(l.resource, &now) != 0)
            return false;
        wanted = {std::min(l.soft, now.rlim_max), now.rlim_max};
        if (setrlimit(l.resource, &wanted) != 0)
            return false;
        if (l.needed && wanted.rlim_cur < l.soft) {
            errno = EPERM;
            return false;
        }
    }
    return true;
}

bool TakeRootGroups()
{
    struct passwd* pw = getpwuid(0);
    if (pw == nullptr || pw->pw_name == nullptr) {
        // Without a name to look up: root's group alone.
        gid_t root = 0;
        return setgroups(1, &root) == 0;
    }
    return initgroups(pw->pw_name, pw->pw_gid) == 0;
}

void ClearTimers()
{
    struct itimerval off = {};
    for (int timer : {ITIMER_REAL, ITIMER_VIRTUAL, ITIMER_PROF})
        setitimer(timer, &off, nullptr);
}

void ResetSignals()
{
    // Ignored first: a signal the caller left pending (a timer that fired
    // while it was blocked) is dropped, not delivered to root's script.
    struct sigaction ign = {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    for (int sig = 1; sig < NSIG; sig++)
        if (sig != SIGKILL && sig != SIGSTOP)
            sigaction(sig, &ign, nullptr);
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; sig++)
        if (sigaction(sig, &dfl, nullptr) != 0 && errno == EINVAL)
            reset_kept_signal(sig);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace printpath
