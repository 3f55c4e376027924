// Entry point of vntprt.X and vntprt.Char: the root kept only as the saved
// set-user-id until the privilege decision, then the whole run in StartMain.
#include <cstdlib>

#include "runtime/privilege.h"
#include "runtime/program/startup.h"

int main(int argc, char** argv)
{
    DropRootAtEntry();
    StartMain(argc, argv);
}
