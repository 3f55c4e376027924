// halvern_filter: the input filter that the print queues name. Run by the
// print spooler, it becomes root and replaces itself by the filter script
// with the spooler's argument vector, a clean environment and a fixed
// search path. Anyone but root and the spooler's accounts is refused, and
// so is a script that someone other than root could have changed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "printpath/common/settings.h"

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

// Owned by root, and writable by nobody else (a group may write only when
// it is root's group).
bool root_only(const struct stat& st)
{
    if (st.st_uid != 0 || (st.st_mode & S_IWOTH))
        return false;
    return !(st.st_mode & S_IWGRP) || st.st_gid == 0;
}

// False when the script, or a directory above it, could have been changed by
// someone other than root. A script that is not there is left to the
// execution to report.
bool script_trusted(const char* path)
{
    struct stat st;
    if (lstat(path, &st) != 0) {
        if (errno != ENOENT)
            return false;
    } else if (!S_ISREG(st.st_mode) || !root_only(st)) {
        return false;
    }
    std::string dir(path);
    dir.resize(dir.rfind('/'));
    while (!dir.empty()) {
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !root_only(st))
            return false;
        dir.resize(dir.rfind('/'));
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
