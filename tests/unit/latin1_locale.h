// Tests: an 8-bit locale of ISO 8859-1, "de_DE.ISO-8859-1", compiled with
// localedef into a folder of the test's own on first use (whatever locales
// the host has) and found through LOCPATH, with the system's folder after it
// for C.UTF-8; the folder goes when the test program ends.
#pragma once

#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class Latin1Locale {
public:
    // The locale's name, or null when it could not be made.
    static const char* name()
    {
        static Latin1Locale made;
        return made.ok_ ? "de_DE.ISO-8859-1" : nullptr;
    }

private:
    Latin1Locale()
    {
        char folder[] = "/tmp/corvane-locale-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        folder_ = folder;
        std::string target = folder_ + "/de_DE.ISO-8859-1";
        pid_t child = fork();
        if (child == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            execlp("localedef", "localedef", "--no-archive", "-i", "de_DE", "-f", "ISO-8859-1",
                   target.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (child > 0)
            waitpid(child, &status, 0);
        // localedef may end with 1 after warnings: the compiled files count.
        struct stat st;
        ok_ = stat((target + "/LC_CTYPE").c_str(), &st) == 0;
        setenv("LOCPATH", (folder_ + ":/usr/lib/locale").c_str(), 1);
    }
    ~Latin1Locale()
    {
        if (!folder_.empty())
            nftw(folder_.c_str(), remove, 8, FTW_DEPTH | FTW_PHYS);
    }
    static int remove(const char* path, const struct stat*, int, struct FTW*)
    {
        return std::remove(path);
    }

    std::string folder_;
    bool ok_ = false;
};
