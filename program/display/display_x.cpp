// vntprt.X's display layer: the X and the character front ends.
#include "charui/charui.h"
#include "program/display/display_layer.h"
#include "xui/front_end.h"

void InstallDisplayLayer()
{
    RegisterCharFrontEnd();
    RegisterXFrontEnd();
    InstallProgramOutput();
}
