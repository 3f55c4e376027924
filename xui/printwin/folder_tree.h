// The folder tree: one row per visible ConfigTreeItem, indented by depth,
// with a folder button that opens and closes an item with children, the
// item's picture and its text. Opening or closing a folder rebuilds the
// rows from that folder down; the rows above it stay.
#pragma once

#include <vector>

#include <X11/Intrinsic.h>

struct ConfigTreeItem;

// Geometry of the rows, in pixels.
constexpr int FOLDER_FIRST_Y = 10;
constexpr int FOLDER_ROW_STEP = 25;
constexpr int FOLDER_INDENT = 40;
constexpr int FOLDER_LEFT = 20;
constexpr int FOLDER_PICTURE_SIZE = 20;

// One visible row: its item, depth (0 for the root's children) and the x
// of its folder button and y of the row.
struct FolderRow {
    ConfigTreeItem* item;
    int depth;
    int x;
    int y;
};

// The rows the tree shows for the open flags as they stand, in order.
std::vector<FolderRow> folder_tree_rows(ConfigTreeItem* root);

// Shows the root's tree in a scrolled window "sw" on parent. The tree owns
// root from then on: the items are freed with the scrolled window.
void build_folder_tree(Widget parent, ConfigTreeItem* root);
