// Entry point of vntprt.X and vntprt.Char: the root kept only as the saved
// set-user-id until the privilege decision, a stack limit too small for the
// program raised, then the whole run in StartMain.
#include <cstdlib>

#include "program/startup.h"
#include "runtime/privilege.h"
#include "runtime/stack_limit.h"

int main(int argc, char** argv)
{
    DropRootAtEntry();
    EnsureStackLimit(argv);
    StartMain(argc, argv);
}
