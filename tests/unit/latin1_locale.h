// Tests: 8-bit and multibyte locales a host may lack ("de_DE.ISO-8859-1",
// "ru_RU.KOI8-R", "ja_JP.EUC-JP"), compiled with localedef into a folder of
// the test's own on first use (whatever locales the host has) and found
// through LOCPATH, with the system's folder after it for C.UTF-8; the
// folder goes when the test program ends.
#pragma once

#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

class CompiledLocales {
public:
    // The locale's name ("ru_RU.KOI8-R") once compiled from its source
    // ("ru_RU") and character map ("KOI8-R"), or null when it could not be.
    static const char* make(const char* name, const char* source, const char* charmap)
    {
        static CompiledLocales folder;
        return folder.compile(name, source, charmap) ? name : nullptr;
    }

private:
    CompiledLocales()
    {
        char folder[] = "/tmp/corvane-locale-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        folder_ = folder;
        setenv("LOCPATH", (folder_ + ":/usr/lib/locale").c_str(), 1);
    }
    ~CompiledLocales()
    {
        if (!folder_.empty())
            nftw(folder_.c_str(), remove, 8, FTW_DEPTH | FTW_PHYS);
    }
    bool compile(const char* name, const char* source, const char* charmap)
    {
        if (folder_.empty())
            return false;
        if (made_.count(name) > 0)
            return true;
        std::string target = folder_ + "/" + name;
        pid_t child = fork();
        if (child == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            execlp("localedef", "localedef", "--no-archive", "-i", source, "-f", charmap,
                   target.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (child > 0)
            waitpid(child, &status, 0);
        // localedef may end with 1 after warnings: the compiled files count.
        struct stat st;
        if (stat((target + "/LC_CTYPE").c_str(), &st) != 0)
            return false;
        made_.insert(name);
        return true;
    }
    static int remove(const char* path, const struct stat*, int, struct FTW*)
    {
        return std::remove(path);
    }

    std::string folder_;
    std::set<std::string> made_;
};

class Latin1Locale {
public:
    // The locale's name, or null when it could not be made.
    static const char* name()
    {
        return CompiledLocales::make("de_DE.ISO-8859-1", "de_DE", "ISO-8859-1");
    }
};
