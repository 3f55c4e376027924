// A stack limit too small for the program: raised, and the program started
// again under it from /proc/self/exe (a set-uid file is set-uid again), or
// the program ends with a message.
#include "runtime/stack_limit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "runtime/nls.h"

namespace {

unsigned long kib(rlim_t bytes)
{
    return (unsigned long)(bytes / 1024);
}

[[noreturn]] void refuse(int message, const struct rlimit& limit, const char* reason)
{
    // Before anything else of the program ran: the built-in texts, or the
    // catalog of the user's language.
    NLSOpenCatalog(0);
    if (reason != nullptr)
        NLSShow(message, MESSAGE_ERROR, "STK", nullptr, kib(kStackNeeded), kib(limit.rlim_cur),
                reason);
    else
        NLSShow(message, MESSAGE_ERROR, "STK", nullptr, kib(kStackNeeded), kib(limit.rlim_max));
    std::fflush(nullptr);
    std::exit(255);
}

}  // namespace

StackStep StackStepFor(const struct rlimit& limit, rlim_t* raised)
{
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kStackNeeded)
        return StackStep::Enough;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < kStackNeeded)
        return StackStep::Refuse;
    *raised = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > kStackWanted ? kStackWanted
                                                                               : limit.rlim_max;
    return StackStep::Raise;
}

void EnsureStackLimit(char** argv)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) != 0)
        return;
    rlim_t raised = 0;
    switch (StackStepFor(limit, &raised)) {
    case StackStep::Enough:
        return;
    case StackStep::Refuse:
        refuse(msg::GENStackHardLimit, limit, nullptr);
    case StackStep::Raise:
        break;
    }
    struct rlimit wanted = limit;
    wanted.rlim_cur = raised;
    if (setrlimit(RLIMIT_STACK, &wanted) != 0)
        refuse(msg::GENStackRestartFailed, limit, std::strerror(errno));
    // The new process finds the raised limit enough: it starts once.
    execv("/proc/self/exe", argv);
    refuse(msg::GENStackRestartFailed, limit, std::strerror(errno));
}
