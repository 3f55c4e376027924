// ShowNode: shows a node on the front end of the display mode in force, by
// the table that front end registered (runtime/display.h).
#pragma once

struct NodePtr;

// A message that is no question goes by the saved display mode, every other
// node by the display mode; modes 1 and 6 show nothing.
void ShowNode(NodePtr* node);
