// halvern_filter: the input filter the print queues name. For the spooler's
// accounts only, it becomes root and replaces itself by the site's filter
// script (refused where anyone but root could have changed it or a folder on
// its way), in the state root_state.h and filter_environment.h give.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "printpath/common/settings.h"
#include "printpath/halvern_filter/filter_environment.h"
#include "printpath/halvern_filter/root_state.h"
#include "runtime/outside_text.h"
#include "runtime/system_files.h"

using namespace printpath;

namespace {

constexpr int kCannotExecute = 4;

// Why the script does not run: on standard error, which the spooler keeps
// only where the queue's log file can take it, and in the system log
// (facility lpr), which holds it whatever the queue's entry says.
__attribute__((format(printf, 1, 2))) void say(const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "halvern_filter: %s\n", text);
    openlog("halvern_filter", LOG_PID, LOG_LPR);
    syslog(LOG_ERR, "%s", text);
    closelog();
}

bool caller_allowed(uid_t uid)
{
    if (uid == 0)
        return true;
    for (const char* name : kSpoolerUsers) {
        struct passwd* pw = getpwnam(name);
        if (pw != nullptr && pw->pw_uid == uid)
            return true;
    }
    return false;
}

// Says what on the script's way the rule refused, with its owner.
void say_place_refused()
{
    const PathRefusal& r = LastPathRefusal();
    std::string what = OutsideText(r.what).logLine();
    std::string owner = UserNameOf(r.owner);
    if (r.fault == PathFault::Folder && S_ISDIR(r.mode))
        say("%s was refused: the folder %s on its way belongs to %s and has mode %04o",
            kFilterScript, what.c_str(), owner.c_str(), (unsigned)(r.mode & 07777));
    else if (r.fault == PathFault::Folder || r.fault == PathFault::SharedEntry)
        say("%s was refused: %s, of %s, lies in a folder others may write", kFilterScript,
            what.c_str(), owner.c_str());
    else
        say("%s was refused: the link %s, of %s, is not followed", kFilterScript, what.c_str(),
            owner.c_str());
}

// False (after saying why) when the script, or a folder on its way, could
// have been changed by someone other than root. A script that is not there
// is left to the execution to report.
bool script_trusted(const char* path)
{
    SystemPlace place;
    SystemFile found = FindSystemPlace(path, true, place);
    struct stat st = {};
    if (found == SYSTEM_FILE_OK &&
        fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        found = errno == ENOENT ? SYSTEM_FILE_MISSING : SYSTEM_FILE_FAILED;
    switch (found) {
    case SYSTEM_FILE_MISSING:
        return true;
    case SYSTEM_FILE_REFUSED:
        say_place_refused();
        return false;
    case SYSTEM_FILE_FAILED:
        say("cannot look at %s: %s", path, std::strerror(errno));
        return false;
    case SYSTEM_FILE_OK:
        break;
    }
    if (S_ISREG(st.st_mode) && st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return true;
    say("%s is not owned by root or is writable by others", path);
    return false;
}

std::string root_home()
{
    struct passwd* pw = getpwuid(0);
    return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "/";
}

}  // namespace

int main(int, char** argv)
{
    // The caller's interval timers outlive exec: none may cut root's script.
    ClearTimers();
    if (!caller_allowed(getuid())) {
        say("only the print spooler may run this filter");
        return kCannotExecute;
    }
    if (setuid(0) != 0) {
        say("setuid(0): %s", std::strerror(errno));
        return kCannotExecute;
    }
    TightenFileMask();
    if (!TakeRootGroups()) {
        say("cannot take root's groups: %s", std::strerror(errno));
        return kCannotExecute;
    }
    if (!SetRootLimits()) {
        say("cannot set root's resource limits: %s", std::strerror(errno));
        return kCannotExecute;
    }
    if (!script_trusted(kFilterScript))
        return kCannotExecute;
    std::vector<std::string> env = FilterEnvironment(environ, root_home());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    ResetSignals();
    execve(kFilterScript, argv, envp.data());
    int err = errno;
    say("error execv() of %s: %s", kFilterScript, std::strerror(err));
    return kCannotExecute;
}
