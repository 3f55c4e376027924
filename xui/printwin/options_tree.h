// The configuration tree of the Options tab: its items (ConfigTreeItem),
// the tree built from a printer's configuration, and the Options page that
// shows it through the folder tree.
#pragma once

#include <X11/Intrinsic.h>

struct NodePtr;
struct PrinterInfo;
struct PrinterConfig;

constexpr int TREE_TEXT_SIZE = 100;     // 99 characters and the terminator
constexpr int TREE_PICTURE_SIZE = 52;
constexpr int TREE_MAX_CHILDREN = 80;

// One item of the tree; open only on the root at first (the folder tree
// toggles it).
struct ConfigTreeItem {
    int open;
    char text[TREE_TEXT_SIZE];
    char picture[TREE_PICTURE_SIZE];
    int child_count;
    ConfigTreeItem* children[TREE_MAX_CHILDREN];
};

// A new item with the text and picture cut to fit; closed, no children.
ConfigTreeItem* new_tree_item(const char* text, const char* picture);
// Appends a new child; null (nothing added) when the parent is full.
ConfigTreeItem* add_tree_child(ConfigTreeItem* parent, const char* text, const char* picture);
// Frees the item and all below it (accepts null).
void free_config_tree(ConfigTreeItem* item);

// Fills root with the top-level items of the printer's configuration: the
// print server always, the rest only with a configuration.
void buildConfigTree(const PrinterInfo* info, const PrinterConfig* config, ConfigTreeItem* root);
