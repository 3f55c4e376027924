// The fullgui.def files of data/pixmap as installed: every printer type of
// printers.def has one that loads without a message, its buttons name known
// actions, its pictures are listed for drawing, and the pictures of usual
// configurations lie inside their boards.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/fullgui_def.h"
#include "model/gengui.h"
#include "model/picture_place.h"
#include "model/status.h"
#include "runtime/nls.h"
#include "tests/unit/fullgui/fixture.h"
#include "tests/unit/model/support.h"

namespace {

namespace fs = std::filesystem;

struct InstalledFullGui : ::testing::Test {
    std::string root;
    // Each .def file below PIXMAP_SOURCE_DIR is copied into the pixmap directory of a fresh root,
    // keeping its relative path, so that printers.def and every type's fullgui.def are found once
    // set_model_root names that root. No other file is copied.
    void SetUp() override
    {
        NLSFillTable();
        root = makeTempDir();
        fs::path pixmap = fs::path(root) / "usr/corvane/etc/pixmap";
        fs::path source(PIXMAP_SOURCE_DIR);
        for (const auto& item : fs::recursive_directory_iterator(source)) {
            if (!item.is_regular_file() || item.path().extension() != ".def")
                continue;
            fs::path target = pixmap / fs::relative(item.path(), source);
            fs::create_directories(target.parent_path());
            fs::copy_file(item.path(), target);
        }
        set_model_root(root.c_str());
        clearShownMessages();
    }
    void TearDown() override
    {
        // Cached definitions are freed and the model root is unset before the directory is
        // removed.
        free_full_gui_defs();
        read_def_file(nullptr);
        set_model_root(nullptr);
        removeTree(root);
    }
};

std::vector<uint16_t> typeIds()
{
    // Ids come in the order of the printer-type table rows.
    std::vector<uint16_t> ids;
    PrinterTypeTable* types = get_printer_types();
    for (int i = 0; i < types->count; ++i)
        ids.push_back(types->rows[i].id);
    return ids;
}

std::string readme()
{
    // The README of the source pixmap directory as one string. A file that cannot be opened gives
    // an empty string, and then every listed check fails.
    std::ifstream in(std::string(PIXMAP_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the picture list names a picture: as it stands, or as the stem of
// a large (_l) or small (_s) variant.
bool listed(const std::string& list, const std::string& name)
{
    // Names match only between backquotes, so a name never matches inside a longer entry. For
    // example "base_l" matches "`base_l`" or, failing that, "`base`".
    if (list.find("`" + name + "`") != std::string::npos)
        return true;
    size_t n = name.size();
    // The n > 2 test keeps a bare "_l" or "_s" from becoming an empty stem that would match "``".
    return n > 2 && (name.compare(n - 2, 2, "_l") == 0 || name.compare(n - 2, 2, "_s") == 0) &&
           list.find("`" + name.substr(0, n - 2) + "`") != std::string::npos;
}

TEST_F(InstalledFullGui, EveryTypeLoadsWithoutAMessage)
{
    std::vector<uint16_t> ids = typeIds();
    ASSERT_FALSE(ids.empty());
    const std::set<std::string> actions = {
        "lock_oppanel()", "unlock_oppanel()", "detailed_settings()", "quick_setup()",
        "resource_manager()", "vntprt()", "exit()", "display_button_bar_one()",
        "display_button_bar_two()", "display_button_bar_three()", "display_button_bar_four()",
        "reset_adapter()", "reset_printer()", "create_ext_status()"};
    std::string list = readme();
    for (uint16_t id : ids) {
        SCOPED_TRACE(id);
        const FullGuiDef* def = getFullGuiDef(id);
        ASSERT_NE(def, nullptr);
        // Messages are not cleared between types, so a message shown for one type also fails this
        // check for every later type.
        EXPECT_EQ(shownTexts(), std::vector<std::string>{});
        // The tabs stand at x 310, y 100, 425 wide and 280 high.
        EXPECT_GE(def->board_width, 310 + 425);
        EXPECT_GE(def->board_height, 100 + 280);
        EXPECT_LE(def->panels->count, 1);
        EXPECT_GE(def->infos->count, 1);  // the Options tab's tree
        ASSERT_GE(def->bars->count, 1);
        // Every button of every bar must name one of the known actions and a picture found in the
        // README list.
        for (int b = 0; b < def->bars->count; ++b)
            for (int k = 0; k < def->bars->rows[b].count; ++k) {
                const ButtonDef& button = def->bars->rows[b].rows[k];
                EXPECT_EQ(actions.count(button.action), 1u) << button.action;
                EXPECT_TRUE(listed(list, button.picture)) << button.picture;
            }
        ASSERT_GE(def->items->count, 1);
        for (int g = 0; g < def->items->count; ++g) {
            const GuiItemDef& item = def->items->rows[g];
            // Each GUI item must lie inside the board, have at least one size list, and have a
            // BASE_PRINTER piece in every size list.
            EXPECT_LE(item.x + item.width, def->board_width);
            EXPECT_LE(item.y + item.height, def->board_height);
            ASSERT_GE(item.sizes->last, 0);
            for (int s = 0; s <= item.sizes->last; ++s) {
                NodeList* pieces = static_cast<NodeList*>(item.sizes->items[s]->data);
                EXPECT_NE(find_named_node(pieces, "BASE_PRINTER"), nullptr);
                for (int p = 0; p <= pieces->last; ++p) {
                    const char* picture = static_cast<PicturePiece*>(pieces->items[p]->data)->picture;
                    EXPECT_TRUE(listed(list, picture)) << picture;
                }
            }
        }
    }
}

// Usual configurations of each type, laid out with the side view shown (all
// status pieces) and without it, keep every piece on its tiled board.
TEST_F(InstalledFullGui, PicturesOfUsualConfigurationsFitTheirBoards)
{
    // Four setups: one tray and one bin; that setup plus a second tray and duplex, without bins;
    // seven trays, two bins, duplex and four heads; and no configuration at all.
    std::vector<ConfigSpec> configs;
    ConfigSpec one;
    one.trays = {{1, 1, 2, 500}};
    one.bins = {250};
    configs.push_back(one);
    ConfigSpec two = one;
    two.trays.push_back({1, 2, 7, 500});
    two.duplex = true;
    two.bins = {};
    configs.push_back(two);
    ConfigSpec full;
    full.trays = {{1, 1, 2, 250}, {1, 2, 2, 500}, {1, 3, 2, 2000}, {1, 4, 2, 2000},
                  {3, 1, 2, 100}, {4, 1, 2, 10},  {2, 1, 2, 75}};
    full.bins = {500, 250};
    full.duplex = true;
    full.heads = {{7, 1}, {8, 2}, {8, 3}, {13, 4}};
    configs.push_back(full);
    ConfigSpec none;
    none.hasConfig = false;
    configs.push_back(none);

    // Each key is added to the printer's primary status list as a test-owned entry with flag 1.
    std::vector<std::string> statusKeys = {"R39", "R40", "R41", "R42", "R46",
                                           "EA5L1IIT1C1", "EA6L1IIT3C1", "EA6L1IIT4C8"};
    for (uint16_t id : typeIds()) {
        const GuiItemDef* item = fullGuiItem(id, 0);
        ASSERT_NE(item, nullptr);
        for (size_t c = 0; c < configs.size(); ++c)
            for (int sideView = 0; sideView < 2; ++sideView) {
                SCOPED_TRACE("type " + std::to_string(id) + " configuration " + std::to_string(c) +
                             (sideView ? " side view" : ""));
                TestEntries entries;
                PrinterNode* printer = makePrinter(id, configs[c]);
                StatusNode* status = get_status_node(printer);
                for (const std::string& key : statusKeys)
                    append_node_list(status->primary, entries.add(key, 1));
                // For the side view the first status entry is made the shown one; otherwise no
                // entry is shown.
                status->shown = sideView ? static_cast<StatusEntry*>(status->primary->items[0]->data)
                                         : nullptr;
                composePictureItems(printer, 0);
                NodeList* items = get_full_gui_node(printer)->pictures;
                // With a configuration, or with only one size list, at least one piece must be
                // placed. A printer without a configuration whose item has several sizes may place
                // nothing.
                if (configs[c].hasConfig || item->sizes->last == 0)
                    EXPECT_GE(items->last, 0);
                for (int i = 0; i <= items->last; ++i) {
                    const NodePtr* node = items->items[i];
                    const PicturePiece* p = static_cast<PicturePiece*>(node->data);
                    // The y position is worked out against the whole placed list, and each piece
                    // must lie on the tiled board from 0 up to its width and height.
                    int x = pieceX(node), y = pieceY(node, items);
                    EXPECT_GE(x, 0) << node->name;
                    EXPECT_GE(y, 0) << node->name;
                    EXPECT_LE(x + p->width, item->tiled_width) << node->name;
                    EXPECT_LE(y + p->height, item->tiled_height) << node->name;
                }
                // The printer is freed first; the test-owned status entries it listed are freed
                // afterwards, when entries goes out of scope.
                free_printer_node(printer);
            }
    }
    // Not one message may be shown across every type, setup and view.
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
}

}  // namespace
