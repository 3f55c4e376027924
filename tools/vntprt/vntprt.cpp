// vntprt: starts the X build of the management program (with "-d" or
// "-display", or when DISPLAY is set and "-C" is not given) or else the
// character build, with the argument vector unchanged, so that the name it
// was started under still selects the command.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "runtime/install_paths.h"

// Two routines that only return their argument; nothing calls them.
int LauncherIdentity(int value)
{
    return value;
}

const char* LauncherName(const char* name)
{
    return name;
}

int main(int argc, char** argv)
{
    std::string xBuild = InstalledPath("/bin", "vntprt.X");
    std::string charBuild = InstalledPath("/bin", "vntprt.Char");
    bool display = false, character = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-d") == 0 || std::strcmp(argv[i], "-display") == 0)
            display = true;
        else if (std::strcmp(argv[i], "-C") == 0)
            character = true;
    }
    bool x = display || (!character && std::getenv("DISPLAY") != nullptr);
    const std::string& path = x ? xBuild : charBuild;
    int result = execv(path.c_str(), argv);
    std::printf("There has been an internal error of %d.\n", result);
    std::printf("The path is: %s\n", path.c_str());
    for (int i = 0; i < argc; i++)
        std::printf("ARG[%d] = %s\n", i, argv[i]);
    std::fflush(stdout);
    return result;
}
