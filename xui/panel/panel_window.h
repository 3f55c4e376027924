// The operator-panel window and its boards, as the printer rows and the
// graphical printer window call them.
#pragma once

#include <X11/Intrinsic.h>

struct NodePtr;

// Creates the printer's stand-alone operator-panel window and its board;
// the board, or null when the printer has no panel to show.
Widget openPanelWindow(NodePtr* printer);
// Closes the printer's stand-alone operator-panel window, as its
// destruction does (the panel's updates are unregistered once).
void closePanelWindow(NodePtr* printer);
// Builds a panel board in parent at x, y (layout 0 on the panel picture,
// 1 in character cells); null when the printer has no PanelNode or its
// type no operator-panel definition.
Widget buildPanelBoard(Widget parent, NodePtr* printer, int layout, int x, int y);
