// halvern_filter: the input filter that the print queues name. Run by the
// print spooler, it becomes root and replaces itself by the filter script
// with the spooler's argument vector, a clean environment, a fixed search
// path, umask 022 and root's own resource limits (as a login gives them,
// whatever the caller set). Anyone but root and the spooler's accounts is
// refused, and so is a script that someone other than root could have
// changed: one reached through a folder the rule for system files refuses
// (runtime/system_files.h), or not a regular file of root's that only root
// can write.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "printpath/common/settings.h"
#include "runtime/system_files.h"

using namespace printpath;

namespace {

constexpr int kCannotExecute = 4;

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

// False when the script, or a folder on its way, could have been changed by
// someone other than root. A script that is not there is left to the
// execution to report.
bool script_trusted(const char* path)
{
    SystemPlace place;
    SystemFile found = FindSystemPlace(path, true, place);
    if (found == SYSTEM_FILE_MISSING)
        return true;
    struct stat st;
    if (found != SYSTEM_FILE_OK ||
        fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return found == SYSTEM_FILE_OK && errno == ENOENT;
    return S_ISREG(st.st_mode) && st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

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

// Sets root's limits; false (errno) when a needed one cannot be had.
bool set_root_limits()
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

bool plain_value(const char* v)
{
    for (const char* p = v; *p; p++)
        if ((unsigned char)*p < 0x20 || *p == 0x7f)
            return false;
    return true;
}

// The environment the script gets: a fixed search path and the job's
// descriptive variables.
std::vector<std::string> clean_environment()
{
    std::vector<std::string> env = {std::string("PATH=") + kFilterPath};
    for (const char* name : {"printer", "user", "title", "request_id", "PRINTER", "USER", "LOGNAME"}) {
        const char* v = getenv(name);
        if (v != nullptr && plain_value(v))
            env.push_back(std::string(name) + "=" + v);
    }
    const char* lang = getenv("LANG");
    if (lang != nullptr && plain_value(lang) && std::strchr(lang, '/') == nullptr &&
        std::strstr(lang, "..") == nullptr)
        env.push_back(std::string("LANG=") + lang);
    return env;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!caller_allowed(getuid())) {
        std::fprintf(stderr, "halvern_filter: only the print spooler may run this filter\n");
        return kCannotExecute;
    }
    if (setuid(0) != 0) {
        std::fprintf(stderr, "halvern_filter: setuid(0): %s\n", std::strerror(errno));
        return kCannotExecute;
    }
    umask(022);
    if (!set_root_limits()) {
        std::fprintf(stderr, "halvern_filter: cannot set root's resource limits: %s\n",
                     std::strerror(errno));
        return kCannotExecute;
    }
    if (!script_trusted(kFilterScript)) {
        std::fprintf(stderr,
                     "halvern_filter: %s is not owned by root or is writable by others\n",
                     kFilterScript);
        return kCannotExecute;
    }
    std::vector<std::string> env = clean_environment();
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(kFilterScript, argv, envp.data());
    int err = errno;
    std::fprintf(stderr, "halvern_filter: error execv() of %s: %s\n", kFilterScript, std::strerror(err));
    return kCannotExecute;
}
