// What the graphical printer window puts on its tab pages and board: the
// options tree, the supplies page, the cartridge button and the extended
// status window, with the StatusNode words that window and the Status tab
// page share.
#pragma once

#include <X11/Intrinsic.h>

struct NodePtr;

// Fills the Options page with the printer's configuration tree.
void buildOptionsTree(Widget page, NodePtr* printer);
// Fills the toner or ink page for the printer's model class.
void buildSuppliesPage(Widget page, NodePtr* printer);
// Adds the cartridge-utility button to the board (model classes 13, 14).
void addCartridgeButton(Widget board, int model_class, NodePtr* printer);
// Opens the printer's extended-status window, or raises it when open; with
// the printer's graphical window open, shows its Status tab instead.
void createExtStatus(Widget widget, NodePtr* printer);
// Refills the lists and the model label of an open extended-status window
// (or of the Status tab page holding the StatusNode's window words).
void fillExtendedStatusLists(NodePtr* printer);
// The lists' single-selection callback: leaves nothing selected.
void clearListSelection(Widget list, XtPointer printer, XtPointer call_data);

// The StatusNode's six front-end words (StatusNode::words). The printer
// list keeps its row in the first; the other five belong to the extended
// status window, or to the Status tab page of the graphical window while it
// is open (the page in EXT_STATUS_SHELL, its lists in the two list words).
enum ExtStatusWord {
    EXT_STATUS_ROW = 0,
    EXT_STATUS_SHELL = 1,
    EXT_STATUS_ICON = 2,
    EXT_STATUS_ERROR_LIST = 3,
    EXT_STATUS_INFO_LIST = 4,
    EXT_STATUS_MODEL_LABEL = 5,
};
