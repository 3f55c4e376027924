// The folder tree widget: a scrolled bulletin board of rows (folder
// button, picture button, label), rebuilt from the toggled folder down.
#include "xui/printwin/folder_tree.h"

#include <Xm/BulletinB.h>
#include <Xm/DrawnB.h>
#include <Xm/Label.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include "xui/printwin/options_tree.h"
#include "xui/shell/compound_string.h"
#include "xui/shell/pictures.h"
#include "xui/shell/resource_args.h"

namespace {

// Passed to picture_size_directory, so every tree picture is looked up in the same size folder as
// the other 20-pixel pictures.
constexpr int kPictureSizeDir = 20;  // the tree's pictures come from size folder 20

// The widgets made for one row, kept with the row's y so that a toggle can destroy exactly the
// rows at or below a folder.
struct ShownRow {
    int y;
    std::vector<Widget> widgets;
};

struct FolderTree {
    Widget board;
    ConfigTreeItem* root;
    // Row y values are fixed by position, so rows above a toggled folder keep their place and stay
    // built.
    int threshold;  // rows at or below this y are (re)made; 0 at the first build
    std::vector<ShownRow> rows;
};

// What a folder button toggles: its item, with its row's y as the threshold.
struct FolderToggle {
    FolderTree* tree;
    ConfigTreeItem* item;
    int y;
};

// Depth-first, pre-order: a closed item adds no rows below itself. The shared y grows by one step
// per row. For example, the root's children sit at x 20 with y 10, 35, 60, and a child of the
// first, if it is open, sits at x 60, y 35.
void walk(ConfigTreeItem* item, int depth, int& y, std::vector<FolderRow>& rows)
{
    if (!item->open)
        return;
    for (int i = 0; i < item->child_count; ++i) {
        ConfigTreeItem* child = item->children[i];
        rows.push_back({child, depth, FOLDER_LEFT + FOLDER_INDENT * depth, y});
        y += FOLDER_ROW_STEP;
        walk(child, depth + 1, y, rows);
    }
}

Pixmap tree_picture(Widget widget, const char* name)
{
    Pixmap p = picture_pixmap(widget, picture_size_directory(kPictureSizeDir), name, nullptr,
                              nullptr);
    return p ? p : XmUNSPECIFIED_PIXMAP;
}

Widget picture_button(Widget board, const char* name, const char* picture, int x, int y)
{
    ResourceArgs args;
    args.add(XmNx, x).add(XmNy, y).add(XmNwidth, FOLDER_PICTURE_SIZE)
        .add(XmNheight, FOLDER_PICTURE_SIZE).add(XmNborderWidth, 0)
        .add(XmNhighlightThickness, 0).add(XmNshadowThickness, 0).add(XmNlabelType, XmPIXMAP)
        .add(XmNlabelPixmap, tree_picture(board, picture));
    Widget button = XmCreateDrawnButton(board, const_cast<char*>(name), args.data(), args.size());
    XtManageChild(button);
    return button;
}

void toggle_folder(Widget, XtPointer client_data, XtPointer);

void free_toggle(Widget, XtPointer client_data, XtPointer)
{
    delete static_cast<FolderToggle*>(client_data);
}

void add_row(FolderTree* tree, const FolderRow& row)
{
    // Rows above the threshold were kept by the last toggle and still have their widgets; skipping
    // them avoids drawing a row twice.
    if (row.y < tree->threshold)
        return;
    ConfigTreeItem* item = row.item;
    ShownRow shown{row.y, {}};
    // Only items with children get a folder button. Its name and picture follow the open flag, so
    // a rebuilt row shows the new state.
    if (item->child_count > 0) {
        Widget folder = picture_button(tree->board, item->open ? "O" : "C",
                                       item->open ? "folder_open" : "folder", row.x, row.y);
        // One FolderToggle per folder button, freed by the button's destroy callback so it lives
        // exactly as long as the button.
        auto* toggle = new FolderToggle{tree, item, row.y};
        XtAddCallback(folder, XmNactivateCallback, toggle_folder, toggle);
        XtAddCallback(folder, XmNdestroyCallback, free_toggle, toggle);
        shown.widgets.push_back(folder);
    }
    // The item's picture sits 22 pixels right of the folder button and the label 45, whether or
    // not the folder button exists.
    shown.widgets.push_back(picture_button(tree->board, "C", item->picture, row.x + 22, row.y));
    // The label is named by the item's text and shows it as windows show
    // text (the printer's own, too).
    CompoundString text(item->text);
    ResourceArgs args;
    args.add(XmNx, row.x + 45).add(XmNy, row.y).add(XmNlabelString, static_cast<XmString>(text));
    Widget label = XmCreateLabel(tree->board, item->text, args.data(), args.size());
    XtManageChild(label);
    shown.widgets.push_back(label);
    tree->rows.push_back(shown);
}

void show_rows(FolderTree* tree)
{
    for (const FolderRow& row : folder_tree_rows(tree->root))
        add_row(tree, row);
}

void toggle_folder(Widget, XtPointer client_data, XtPointer)
{
    auto* toggle = static_cast<FolderToggle*>(client_data);
    FolderTree* tree = toggle->tree;
    // Flips an open flag of 0 or 1.
    toggle->item->open = 1 - toggle->item->open;
    tree->threshold = toggle->y;
    std::vector<ShownRow> kept;
    for (ShownRow& row : tree->rows) {
        // Destroys every row from the toggled folder down, the folder's own row included, because
        // all of them may move or change. Rows above are kept in order.
        if (row.y >= tree->threshold) {
            for (Widget w : row.widgets)
                XtDestroyWidget(w);
        } else {
            kept.push_back(row);
        }
    }
    tree->rows.swap(kept);
    // Rebuilds all rows from the new open flags; add_row adds only those at or below the new
    // threshold.
    show_rows(tree);
}

void free_tree(Widget, XtPointer client_data, XtPointer)
{
    auto* tree = static_cast<FolderTree*>(client_data);
    // The tree owns the root, so the whole item tree goes with the scrolled window.
    free_config_tree(tree->root);
    delete tree;
}

}  // namespace

std::vector<FolderRow> folder_tree_rows(ConfigTreeItem* root)
{
    std::vector<FolderRow> rows;
    int y = FOLDER_FIRST_Y;
    if (root)
        walk(root, 0, y, rows);
    return rows;
}

void build_folder_tree(Widget parent, ConfigTreeItem* root)
{
    // Even when nothing is shown, root is freed here, because the caller handed it over.
    if (!parent || !root) {
        free_config_tree(root);
        return;
    }
    ResourceArgs args;
    args.add(XmNwidth, 400).add(XmNheight, 260).add(XmNx, 10).add(XmNy, 10)
        .add(XmNvisualPolicy, XmVARIABLE).add(XmNscrollingPolicy, XmAUTOMATIC);
    Widget sw = XmCreateScrolledWindow(parent, const_cast<char*>("sw"), args.data(), args.size());
    Widget board = XmCreateBulletinBoard(sw, const_cast<char*>("sw"), nullptr, 0);
    XtManageChild(board);
    XtManageChild(sw);
    auto* tree = new FolderTree{board, root, 0, {}};
    // Ties freeing of the tree to the scrolled window; each folder button frees its own toggle
    // record.
    XtAddCallback(sw, XmNdestroyCallback, free_tree, tree);
    show_rows(tree);
}
