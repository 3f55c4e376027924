/* vntprt: starts the X build of the management program (with "-d" or
   "-display", or when DISPLAY is set and "-C" is not given) or else the
   character build, with the argument vector unchanged, so that the name it
   was started under still selects the command. Plain C: every command pays
   its start-up, so the launcher carries no C++ run time of its own. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "runtime/install_root.h"

int main(int argc, char** argv)
{
    char xBuild[256], charBuild[256];
    snprintf(xBuild, sizeof xBuild, "%s%s%s/%s", CORVANE_INSTALL_ROOT, CORVANE_PRODUCT_DIR, "/bin",
             "vntprt.X");
    snprintf(charBuild, sizeof charBuild, "%s%s%s/%s", CORVANE_INSTALL_ROOT, CORVANE_PRODUCT_DIR,
             "/bin", "vntprt.Char");
    int display = 0, character = 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-d") == 0 || strcmp(argv[i], "-display") == 0)
            display = 1;
        else if (strcmp(argv[i], "-C") == 0)
            character = 1;
    }
    const char* path = display || (!character && getenv("DISPLAY") != NULL) ? xBuild : charBuild;
    int result = execv(path, argv);
    printf("There has been an internal error of %d.\n", result);
    printf("The path is: %s\n", path);
    for (int i = 0; i < argc; i++)
        printf("ARG[%d] = %s\n", i, argv[i]);
    fflush(stdout);
    return result;
}
