// The display-mode operations the engine's fuzz targets link against:
// messages and nodes go nowhere.
#include "model/nodes.h"
#include "runtime/display.h"

void ShowMessage(const char*, int, const char*, const char*) {}
void ShowNode(NodePtr*) {}
