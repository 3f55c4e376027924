// The picture set: every picture that the description files and the X front
// end name exists where the front end looks for it and reads as XPM, at the
// size its place needs. Runs on the build tree's copy of the installed layout,
// or on an installed tree named by CORVANE_PICTURE_ROOT (empty: the host's).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/fullgui_def.h"
#include "model/gengui.h"
#include "runtime/nls.h"

// Last: Xlib's macros (Bool, Status) clash with GoogleTest's names.
#include <X11/xpm.h>

namespace fs = std::filesystem;

std::vector<std::string>& shownMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

void test_show_message(const char* text, int kind, const char* tag, const char* extra)
{
    shownMessages().push_back(text ? text : "");
}
// Registered as the program's ShowMessage before any test runs.
const bool testMessageSinkSet = (SetMessageSink(test_show_message), true);

namespace {

const char* pictureRoot()
{
    const char* root = getenv("CORVANE_PICTURE_ROOT");
    return root ? root : PICTURE_ROOT;
}

struct Picture {
    bool read = false;
    int width = 0, height = 0;
    bool transparent = false;  // a pixel has the colour None
    std::string problem;
};

// Reads an XPM file as the picture library does, without a display.
Picture readPicture(const std::string& path)
{
    Picture p;
    XpmImage image;
    XpmInfo info;
    int rc = XpmReadFileToXpmImage(const_cast<char*>(path.c_str()), &image, &info);
    if (rc != XpmSuccess) {
        p.problem = path + ": " + XpmGetErrorString(rc);
        return p;
    }
    p.read = true;
    p.width = image.width;
    p.height = image.height;
    std::vector<bool> none(image.ncolors);
    for (unsigned i = 0; i < image.ncolors; ++i) {
        const char* c = image.colorTable[i].c_color;
        none[i] = c && strcasecmp(c, "None") == 0;
    }
    for (unsigned i = 0; i < image.width * image.height; ++i)
        if (image.data[i] < image.ncolors && none[image.data[i]])
            p.transparent = true;
    XpmFreeXpmImage(&image);
    XpmFreeXpmInfo(&info);
    return p;
}

// Limits a named picture must keep: its exact size, or a largest size; and
// whether it is shown on a plain widget, which shows no mask.
struct Need {
    int width = 0, height = 0;   // exact size; 0: any
    int maxWidth = 0, maxHeight = 0;
    bool opaque = false;
};

// Problems of one picture against its need; empty when it is fine.
std::string checkPicture(const std::string& path, const Need& need)
{
    if (!fs::is_regular_file(path))
        return path + ": missing";
    Picture p = readPicture(path);
    if (!p.read)
        return p.problem;
    char size[64];
    snprintf(size, sizeof size, " is %dx%d", p.width, p.height);
    if ((need.width && p.width != need.width) || (need.height && p.height != need.height))
        return path + size + ", needs " + std::to_string(need.width) + "x" + std::to_string(need.height);
    if ((need.maxWidth && p.width > need.maxWidth) || (need.maxHeight && p.height > need.maxHeight))
        return path + size + ", at most " + std::to_string(need.maxWidth) + "x" +
               std::to_string(need.maxHeight);
    if (need.opaque && p.transparent)
        return path + ": transparent pixels on a widget that shows no mask";
    return "";
}

Need opaque(int maxWidth = 0, int maxHeight = 0)
{
    Need n;
    n.opaque = true;
    n.maxWidth = maxWidth;
    n.maxHeight = maxHeight;
    return n;
}

Need atMost(int maxWidth, int maxHeight)
{
    Need n;
    n.maxWidth = maxWidth;
    n.maxHeight = maxHeight;
    return n;
}

Need exactly(int width, int height, bool isOpaque)
{
    Need n;
    n.width = width;
    n.height = height;
    n.opaque = isOpaque;
    return n;
}

class Pictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        NLSFillTable();
        set_model_root(pictureRoot());
        shownMessages().clear();
    }
    void TearDown() override
    {
        free_full_gui_defs();
        read_def_file(nullptr);
        set_model_root(nullptr);
    }

    std::string icons() { return get_icon_dir(); }
    std::string sized(int size) { return icons() + "/" + std::to_string(size); }

    void expectGood(const std::string& path, const Need& need)
    {
        std::string problem = checkPicture(path, need);
        EXPECT_EQ(problem, "");
    }
};

// ---- pictures the X front end names in its code -----------------------------------

// Icon windows are 50 x 48 pixels; tab labels 63 x 50; the lock indicator 25 x 25.
TEST_F(Pictures, IconDirectoryHoldsTheFixedPictures)
{
    struct Case {
        const char* name;
        Need need;
    };
    const Case cases[] = {
        {"splash_screen", opaque()},
        // The shell icons: their loader maps the colour None to the background.
        {"qv2", atMost(50, 48)}, {"vntprt_icon", atMost(50, 48)},
        {"fpicon", opaque(50, 48)}, {"fperror", opaque(50, 48)},
        {"search_idle", opaque()}, {"search_start", opaque()},
        {"search_cancel_red", opaque()}, {"search_cancel_yellow", opaque()},
        {"search_port_gray", opaque()}, {"search_port_yellow", opaque()},
        {"Taboppanel", opaque(63, 50)}, {"Taboption", opaque(63, 50)},
        {"Tabstatus", opaque(63, 50)}, {"Tabink", opaque(63, 50)},
        // Faces of the button bar that have bubble help.
        {"chvntprt_icon", opaque()}, {"resource_icon1", opaque()}, {"quickup1_icon", opaque()},
        {"vntprt_icon1", opaque()}, {"exitup_icon", opaque()}, {"lock_icon", opaque()},
        {"unlock_icon", opaque()}, {"reset_printer_icon", opaque()},
        {"reset_adapter_icon", opaque()},
    };
    for (const Case& c : cases)
        expectGood(icons() + "/" + c.name + ".xpm", c.need);
    for (int mode = 0; mode <= 3; ++mode)
        expectGood(icons() + "/" + port_mode_name(mode) + ".xpm", opaque());
}

// The logo is loaded from the folder of the size that the letter height
// chooses, so every size folder holds it, as tall as its size.
TEST_F(Pictures, EverySizeFolderHoldsTheLogo)
{
    for (int size : {10, 15, 20, 25, 30}) {
        Need need = opaque();
        need.height = size;
        expectGood(sized(size) + "/logo.xpm", need);
    }
}

TEST_F(Pictures, TwentyPixelFolderHoldsTreeLogoLockAndSupplyPictures)
{
    const char* tree[] = {
        "folder", "folder_open", "file_open", "noinfo", "color_tree_icon", "duplex_tree_icon",
        "serial_tree_icon", "in_tree_icon", "tray_tree_icon", "manual_tree_icon",
        "env_tree_icon", "paper_tree_icon", "out_tree_icon", "bin_tree_icon",
        "options_tree_icon", "flash_tree_icon", "driver_tree_icon", "ram_tree_icon",
        "ina_tree_icon", "ink_tree_icon",
    };
    for (const char* name : tree)
        expectGood(sized(20) + "/" + name + ".xpm", exactly(20, 20, true));
    for (const char* name : {"qv", "vantrel"})
        expectGood(sized(20) + "/" + name + ".xpm", opaque());
    for (const char* name : {"lock_oppanel", "unlock_oppanel"})
        expectGood(sized(20) + "/" + name + ".xpm", opaque(25, 25));

    // Supply levels: one toner by steps 1 to 5, four toners and the colour
    // cartridges by level index 1 to 10. The four-toner grid gives each
    // picture a 212 x 140 quarter; the cartridge rows a 106-pixel column.
    for (int step = 1; step <= 5; ++step)
        expectGood(sized(20) + "/toner_" + std::to_string(step) + ".xpm", opaque(380, 200));
    for (const char* colour : {"b", "c", "m", "y"})
        for (int level = 1; level <= 10; ++level) {
            std::string n = std::string(colour) + "_" + std::to_string(level) + ".xpm";
            expectGood(sized(20) + "/toners_" + n, opaque(187, 110));
            expectGood(sized(20) + "/tonerc_" + n, opaque(106, 80));
        }
}

// ---- pictures the description files name --------------------------------------------

// printers.def: the type's three severity pictures in its directory, and the
// panel picture of every type with an operator panel; the panel window
// centres that picture in 405 x 280 pixels.
TEST_F(Pictures, PrinterTypesHaveTheirPictures)
{
    PrinterTypeTable* types = get_printer_types();
    ASSERT_NE(types, nullptr);
    ASSERT_GT(types->count, 0);
    for (int i = 0; i < types->count; ++i) {
        const PrinterType& t = types->rows[i];
        for (int level : {0, 1, 2}) {
            const char* name = get_printer_type_picture(t.id, level);
            ASSERT_NE(name, nullptr);
            expectGood(std::string(t.directory) + "/" + name + ".xpm", opaque(50, 48));
        }
        if (fs::exists(std::string(t.directory) + "/oppanel.def"))
            expectGood(std::string(t.directory) + "/oppanel_GUI.xpm", opaque(405, 280));
    }
}

// fullgui.def: the faces of the button bars in the icon directory, and the
// printer pieces in the type's directory at the size their lines give.
TEST_F(Pictures, FullGuiPicturesExistAtTheirSize)
{
    PrinterTypeTable* types = get_printer_types();
    ASSERT_NE(types, nullptr);
    int pieces = 0;
    for (int i = 0; i < types->count; ++i) {
        std::string dir = types->rows[i].directory;
        if (!fs::exists(dir + "/fullgui.def"))
            continue;
        const FullGuiDef* def = getFullGuiDef(types->rows[i].id);
        ASSERT_NE(def, nullptr) << dir;
        for (int b = 0; b < def->bars->count; ++b)
            for (int k = 0; k < def->bars->rows[b].count; ++k) {
                const ButtonDef& button = def->bars->rows[b].rows[k];
                for (const char* face : {button.picture, button.armed, button.insensitive})
                    if (face)
                        expectGood(icons() + "/" + face + ".xpm", opaque());
            }
        for (int g = 0; g < def->items->count; ++g) {
            const NodeList* sizes = def->items->rows[g].sizes;
            for (int n = 0; sizes && n <= sizes->last; ++n) {
                const NodeList* list = static_cast<NodeList*>(sizes->items[n]->data);
                for (int p = 0; list && p <= list->last; ++p, ++pieces) {
                    const PicturePiece* piece = static_cast<PicturePiece*>(list->items[p]->data);
                    expectGood(dir + "/" + piece->picture + ".xpm",
                               exactly(piece->width, piece->height, false));
                }
            }
        }
    }
    EXPECT_GT(pieces, 0);
    EXPECT_EQ(shownMessages(), std::vector<std::string>{});
}

// ---- the whole tree --------------------------------------------------------------------

TEST_F(Pictures, EveryPictureOfTheTreeReads)
{
    int count = 0;
    for (const auto& item : fs::recursive_directory_iterator(get_pixmap_dir())) {
        if (item.path().extension() != ".xpm")
            continue;
        ++count;
        Picture p = readPicture(item.path());
        EXPECT_TRUE(p.read) << p.problem;
        EXPECT_GT(p.width * p.height, 0) << item.path();
    }
    EXPECT_GT(count, 0);
}

// The check itself finds what is wrong with a picture.
TEST(PictureCheck, ReportsBadPictures)
{
    const char* base = getenv("TMPDIR");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/pictures.XXXXXX";
    ASSERT_NE(mkdtemp(&dir[0]), nullptr);
    auto write = [&](const char* name, const char* text) {
        std::ofstream(dir + "/" + name) << text;
        return dir + "/" + name;
    };
    const char* good = "/* XPM */\nstatic char *p[] = {\n\"2 1 2 1\",\n\"  c None\",\n"
                       "\". c #bebebe s background\",\n\" .\"};\n";
    struct Case {
        std::string path;
        Need need;
        const char* want;  // part of the problem text; "" for none
    } cases[] = {
        {write("good.xpm", good), exactly(2, 1, false), ""},
        {dir + "/missing.xpm", Need(), "missing"},
        {write("cut.xpm", "/* XPM */\nstatic char *p[] = {\n\"2 1 2 1\",\n\"  c None\",\n"),
         Need(), "XpmFileInvalid"},
        {dir + "/good.xpm", exactly(3, 1, false), "needs 3x1"},
        {dir + "/good.xpm", opaque(1, 1), "at most 1x1"},
        {dir + "/good.xpm", opaque(), "transparent"},
    };
    for (const Case& c : cases) {
        std::string problem = checkPicture(c.path, c.need);
        if (!*c.want)
            EXPECT_EQ(problem, "") << c.path;
        else
            EXPECT_NE(problem.find(c.want), std::string::npos) << problem;
    }
    fs::remove_all(dir);
}

}  // namespace
