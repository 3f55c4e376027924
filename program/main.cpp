// Entry point of vntprt.X and vntprt.Char: the root kept only as the saved
// set-user-id until the privilege decision, then the whole run in StartMain.
#include <cstdlib>

#include "program/startup.h"
#include "runtime/privilege.h"

int main(int argc, char** argv)
{
    DropRootAtEntry();
    StartMain(argc, argv);
}
