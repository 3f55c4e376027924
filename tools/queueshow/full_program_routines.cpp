// Routines of the full management program that the shared libraries refer
// to but that the lister never reaches: empty here.
#include "runtime/display.h"

// Shows a node on the program's front end (the spooler's command output).
void ShowNode(NodePtr*) {}
