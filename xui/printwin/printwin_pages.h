// What the graphical printer window puts on its tab pages and board: the
// options tree, the supplies page, the cartridge button and the extended
// status window (xui/pending.cpp until they are built).
#pragma once

#include <X11/Intrinsic.h>

struct NodePtr;

// Fills the Options page with the printer's configuration tree.
void buildOptionsTree(Widget page, NodePtr* printer);
// Fills the toner or ink page for the printer's model class.
void buildSuppliesPage(Widget page, NodePtr* printer);
// Adds the cartridge-utility button to the board (model classes 13, 14).
void addCartridgeButton(Widget board, int model_class, NodePtr* printer);
// Opens the printer's extended-status window, or raises it when open.
void createExtStatus(Widget widget, NodePtr* printer);
// Refills the lists and the model label of an open extended-status window.
void fillExtendedStatusLists(NodePtr* printer);
