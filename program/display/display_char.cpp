// vntprt.Char's display layer: the character front end alone.
#include "charui/charui.h"
#include "program/display/display_layer.h"

void InstallDisplayLayer()
{
    RegisterCharFrontEnd();
    InstallProgramOutput();
}
