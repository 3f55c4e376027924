// The printer picture of the graphical window as a list of pieces: the
// choice of the picture size, the pieces a printer's configuration and status
// call for, their layering and their positions on the tiled board.
//
// Use from the window: composePictureItems(printer, i) fills the printer's
// FullGuiNode picture items for GUI item i; then, in list order (lowest layer
// first), each item is a PICTURE_SIZE node whose name is its key and whose
// PicturePiece (model/fullgui_def.h) names the picture in the printer type's
// directory, drawn at (pieceX(item), pieceY(item, items)). The items refer to
// pieces owned by the type's FullGuiDef; they are never freed through them.
#pragma once

#include "model/fullgui_def.h"
#include "model/nodes.h"

// The pieces of the size that suits the printer's configuration, from GUI
// item i of its type's definition: the only size when there is one; else,
// with a configuration holding both a tray list and a bin list, the largest
// size number not above (size budget - bins - trays of kind 1), or the
// smallest size when none fits; null otherwise.
NodeList* chooseSizeList(const PrinterNode* printer, const FullGuiNode* node, int i);

// Fills the picture items of the printer's FullGuiNode for GUI item i; they
// stay as they are when the printer has no FullGuiNode or StatusNode or no
// size list is chosen.
void composePictureItems(PrinterNode* printer, int i);

// Appends the pieces of the configuration's keys (configuration_picture_keys)
// that the size list holds.
void addConfigurationPieces(NodeList* size_list, FullGuiNode* node, unsigned model_class);
// Appends, for the error entries and then the information entries, the piece
// named by each entry's status key, or else the pieces of its tray keys
// (status_capacity_keys).
void addStatusPieces(NodeList* size_list, FullGuiNode* node, const StatusNode* status);

// Orders the items by ascending layer; equal layers keep their order.
void sortPiecesByLayer(NodeList* items);

// Position of a piece on the tiled board.
int pieceX(const NodePtr* piece);
// Stacked pieces (y stacking +1 trays, -1 output bins) are placed against
// "BASE_PRINTER", "DUPLEX" and the pieces stacked before them among items.
int pieceY(const NodePtr* piece, const NodeList* items);
