// Install-root prefix, installed paths and the version texts.
#include "runtime/install_paths.h"

#include <cstdio>

#include "runtime/settings.h"

const char* InstallRootPrefix()
{
    return CORVANE_INSTALL_ROOT;
}

std::string InstalledPath(const char* subdir, const char* name)
{
    // A null subdir or name counts as empty; InstalledPath("/etc", "server.list") joins the
    // prefix, kProductDir, "/etc", "/" and "server.list".
    return std::string(InstallRootPrefix()) + runtime_defaults::kProductDir + (subdir ? subdir : "") +
           "/" + (name ? name : "");
}

const char* ClientVersion()
{
    return "4.8.1";
}

const char* InternalVersion()
{
    static std::string text;
    if (text.empty()) {
        const char* revision = "$Revision: 481.1 $";
        const char* branch = "Branch: main ";
        char word[64] = "", number[64] = "";
        // Reads "$Revision:" into word and "481.1" into number, so text becomes the branch text, a
        // space and "481.1".
        std::sscanf(revision, "$%63s %63s $", word, number);
        text = std::string(branch) + " " + number;
    }
    return text.c_str();
}
