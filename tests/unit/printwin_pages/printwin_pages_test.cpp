// Unit tests of the printer window's pages that need no X server: the
// configuration tree, the folder tree's row layout, the supplies page's
// level index and widgets, and the extended status lists' items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/nodes.h"
#include "model/status.h"
#include "runtime/nls.h"
#include "xui/printwin/extended_status.h"
#include "xui/printwin/folder_tree.h"
#include "xui/printwin/options_tree.h"
#include "xui/printwin/supplies_plan.h"
#include "tests/unit/character_set.h"
#include "tests/unit/latin1_locale.h"

namespace {

// Runs NLSFillTable once before any test in this program, ahead of the builders whose texts these
// tests compare.
class Catalog : public ::testing::Environment {
    void SetUp() override { NLSFillTable(); }
};
// gtest takes ownership of the environment; the pointer is kept only so that the registration runs
// at start-up.
const auto* catalog = ::testing::AddGlobalTestEnvironment(new Catalog);

// ---- configuration tree ----------------------------------------------------------

// A configuration owned by the test, with room for every list.
struct Config {
    ConfigInputList inputs{};
    ConfigOutputList outputs{};
    ConfigOptionList options{};
    ConfigSupplyList supplies{};
    // The lists hold pointers into these vectors. The reserves in the constructor keep push_back
    // from moving earlier items, which would leave the stored pointers pointing at freed storage.
    std::vector<ConfigInput> in;
    std::vector<ConfigOutput> out;
    std::vector<ConfigSupply> sup;
    PrinterConfig config{};

    Config()
    {
        in.reserve(CONFIG_MAX_INPUTS);
        out.reserve(CONFIG_MAX_OUTPUTS);
        sup.reserve(CONFIG_MAX_SUPPLIES);
        config.serial_number = const_cast<char*>("SN42");
        config.inputs = &inputs;
        config.outputs = &outputs;
        config.options = &options;
        config.supplies = &supplies;
    }
    // Capacity 65535 shows as "Capacity N/A". For kind 3, size 255 shows as "other Envelope". A
    // name, when given, replaces the tray's built-in title, as "Bulk" does below.
    void input(int kind, int number, int size, int capacity, const char* name = nullptr)
    {
        in.push_back({{uint8_t(kind), 0, uint8_t(number), uint8_t(size), 0}, uint16_t(capacity),
                      const_cast<char*>(name)});
        inputs.items[inputs.count++] = &in.back();
    }
    void output(int number, int capacity)
    {
        out.push_back({uint8_t(number), uint16_t(capacity), nullptr});
        outputs.items[outputs.count++] = &out.back();
    }
    // Only the pointer is stored, so the text must stay alive until build has run.
    void option(const char* line) { options.items[options.count++] = const_cast<char*>(line); }
    void supply(int number, const char* text)
    {
        sup.push_back({uint8_t(number), 0, const_cast<char*>(text)});
        supplies.items[supplies.count++] = &sup.back();
    }
};

// The root has empty texts and is opened so that its children are laid out. Destroying the Tree
// frees the whole tree through free_config_tree.
struct Tree {
    ConfigTreeItem* root = new_tree_item("", "");
    Tree() { root->open = 1; }
    ~Tree() { free_config_tree(root); }
};

// "picture:text" of every item, children indented by two blanks.
void flatten(const ConfigTreeItem* item, int depth, std::vector<std::string>& out)
{
    // Walks depth first, and the root itself is not listed.
    for (int i = 0; i < item->child_count; ++i) {
        const ConfigTreeItem* c = item->children[i];
        out.push_back(std::string(depth * 2, ' ') + c->picture + ":" + c->text);
        flatten(c, depth + 1, out);
    }
}

std::vector<std::string> build(int model_class, int server_type, const PrinterConfig* config)
{
    // Every other field of the info stays zero; only the model class and server type steer the
    // build.
    PrinterInfo info{};
    info.model_class = uint16_t(model_class);
    info.server_type = uint16_t(server_type);
    Tree tree;
    buildConfigTree(&info, config, tree.root);
    std::vector<std::string> out;
    // The texts are copied out before the Tree's destructor frees the items.
    flatten(tree.root, 0, out);
    return out;
}

TEST(OptionsTree, PrintServerItemByType)
{
    struct Case {
        int type;
        std::string want;
    } cases[] = {
        {0, "file_open:Print Server: Unknown"},
        {4, "file_open:Print Server: Halvern JQe 3 port"},
        {11, "noinfo:Print Server: DVC Print Server"},
        {14, "noinfo:Print Server: Kyocera Print Server"},
        {15, "file_open:Print Server: Halvern Q61XX"},
        {20, "file_open:Print Server: Halvern W73XX 2PAR 1SER"},
        {21, "file_open:"},
    };
    // Without a configuration the print server item is the only item. Its picture depends on the
    // type, and type 21 gets an empty text.
    for (const Case& c : cases)
        EXPECT_EQ(build(8, c.type, nullptr), std::vector<std::string>{c.want}) << c.type;
}

TEST(OptionsTree, FullConfiguration)
{
    Config c;
    c.config.colour = 1;
    c.config.duplex = 1;
    c.input(1, 1, 2, 250);
    c.input(3, 2, 255, 65535);
    c.input(4, 3, 88, 65500);
    c.input(9, 4, 99, 10, "Bulk");
    c.output(1, 150);
    c.output(2, 500);
    c.option("MEMORY 8 MB");
    c.option("FLASH");
    c.option("Something");
    c.supply(1, "TONER:black");
    // Output 1 becomes "Standard Bin" and output 2 "Output Bin 1 ", trailing blank included. The
    // option pictures come from the line's start: MEMORY gets the RAM picture, FLASH the flash
    // picture, and anything else file_open.
    std::vector<std::string> want = {
        "file_open:Print Server: Halvern JQe",
        "color_tree_icon:Color",
        "duplex_tree_icon:Duplex",
        "serial_tree_icon:Serial No: SN42",
        "in_tree_icon:Inputs",
        "  tray_tree_icon:Tray 1",
        "    paper_tree_icon:Capacity 250",
        "    paper_tree_icon:Size: B",
        "  manual_tree_icon:Manual Paper 2",
        "    paper_tree_icon:Capacity N/A",
        "    paper_tree_icon:Size: other Envelope",
        "  env_tree_icon:Manual Envelope 3",
        "    paper_tree_icon:Capacity 65500",
        "    paper_tree_icon:Size: DL Envelope",
        "  tray_tree_icon:Bulk",
        "    paper_tree_icon:Capacity 10",
        "    paper_tree_icon:Size N/A",
        "out_tree_icon:Outputs",
        "  bin_tree_icon:Standard Bin",
        "    paper_tree_icon:Capacity 150",
        "  bin_tree_icon:Output Bin 1 ",
        "    paper_tree_icon:Capacity 500",
        "options_tree_icon:Options",
        "  ram_tree_icon:MEMORY 8 MB",
        "  flash_tree_icon:FLASH",
        "  file_open:Something",
        "ink_tree_icon:Supplies",
        "  ink_tree_icon:TONER:black",
    };
    EXPECT_EQ(build(8, 3, &c.config), want);
}

// The print server's serial number is outside text: its item is a message,
// which takes it in its terminal form (a control character or a line feed
// written out, never as it came).
TEST(OptionsTree, SerialNumberInItsShownForm)
{
    Config c;
    c.config.serial_number = const_cast<char*>("A\x1b[31mB\nC");
    std::vector<std::string> items = build(8, 3, &c.config);
    ASSERT_GE(items.size(), 2u);
    // Unlike the printer texts in the next test, the serial number is written in the \x form that
    // log lines use, not in caret form.
    EXPECT_EQ(items[1], "serial_tree_icon:Serial No: A\\x1b[31mB\\x0aC");
}

// A tray's name, an option line and a supply text come from the printer:
// each item shows them as a window line shows outside text (a control
// character or a line feed written out, the locale's letters standing,
// a Big5 letter whose second byte is "\\" whole).
TEST(OptionsTree, PrinterTextsInTheirShownForm)
{
    // In Big5, 0x5c is a valid second byte of a letter, so each pair must stay whole. After such a
    // letter the escape byte still becomes ^[, and in UTF-8 the C1 control 0x9b shows as <U+009B>.
    const char* big5 = CompiledLocales::make("zh_TW.BIG5", "zh_TW", "BIG5");
    ASSERT_NE(big5, nullptr);
    struct Case {
        const char* locale;
        std::string text, shown;
    } cases[] = {
        {"C.UTF-8", "Bulk\x1b[2J", "Bulk^[[2J"},
        {"C.UTF-8", "A\nFake item", "A^JFake item"},
        {"C.UTF-8", "Fach\tunten", "Fach^Iunten"},
        {"C.UTF-8", "Kassette f\xc3\xbcr A4", "Kassette f\xc3\xbcr A4"},
        {"C.UTF-8", "x\xc2\x9b" "31m", "x<U+009B>31m"},
        {big5, "\xb3\x5c\xa5\x5c\xbb\x5c", "\xb3\x5c\xa5\x5c\xbb\x5c"},
        {big5, "\xb3\x5c\x1b", "\xb3\x5c^["},
    };
    for (const Case& c : cases) {
        CharacterSet set(c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        // A fresh configuration for each case, whose texts point into c.text for the length of the
        // build.
        Config config;
        config.input(9, 1, 2, 10, c.text.c_str());
        config.option(c.text.c_str());
        config.supply(1, c.text.c_str());
        std::vector<std::string> got = build(8, 3, &config.config);
        // All three texts appear one level below their folders, each in the same shown form.
        for (const std::string& want : {"  tray_tree_icon:" + c.shown, "  file_open:" + c.shown,
                                        "  ink_tree_icon:" + c.shown})
            EXPECT_NE(std::find(got.begin(), got.end(), want), got.end())
                << c.locale << " " << want;
    }
}

TEST(OptionsTree, ClassesWithoutColourAndLastOptionLine)
{
    for (int model : {7, 251, 1005}) {
        Config c;
        c.config.colour = 1;
        c.option("DUPLEX");
        c.option("COLOR");
        // Classes 7 and 251 drop both the colour item and the last option line, and class 1005
        // keeps them.
        std::vector<std::string> got = build(model, 0, &c.config);
        bool colour = std::find(got.begin(), got.end(), "color_tree_icon:Color") != got.end();
        bool last = std::find(got.begin(), got.end(), "  color_tree_icon:COLOR") != got.end();
        EXPECT_EQ(colour, model > 1000) << model;
        EXPECT_EQ(last, model > 1000) << model;
        // Building again from the same configuration trims again, no more.
        EXPECT_EQ(build(model, 0, &c.config), got) << model;
        // The trim works on the tree alone: the configuration still lists both option lines.
        EXPECT_EQ(c.options.count, 2);
    }
    // Above 1000 an unknown envelope size says so.
    Config c;
    // Kind 2 with size 255 shows "Unknown Envelope" above class 1000, where class 8's kind 3 shows
    // "other Envelope".
    c.input(2, 1, 255, 10);
    std::vector<std::string> got = build(1005, 0, &c.config);
    EXPECT_NE(std::find(got.begin(), got.end(), "    paper_tree_icon:Size: Unknown Envelope"),
              got.end());
}

TEST(OptionsTree, ItemsNeverOverrun)
{
    std::string longText(300, 'x');
    ConfigTreeItem* root = new_tree_item(longText.c_str(), longText.c_str());
    // new_tree_item cuts a long text or picture to its buffer size less one byte for the
    // terminator.
    EXPECT_EQ(std::strlen(root->text), size_t(TREE_TEXT_SIZE - 1));
    EXPECT_EQ(std::strlen(root->picture), size_t(TREE_PICTURE_SIZE - 1));
    for (int i = 0; i < TREE_MAX_CHILDREN; ++i)
        ASSERT_NE(add_tree_child(root, "c", "p"), nullptr);
    // Beyond TREE_MAX_CHILDREN, add_tree_child returns null and leaves the count unchanged.
    EXPECT_EQ(add_tree_child(root, "one too many", "p"), nullptr);
    EXPECT_EQ(root->child_count, TREE_MAX_CHILDREN);
    free_config_tree(root);
}

// ---- folder tree rows ----------------------------------------------------------------

// "text@x,y" of the visible rows.
std::vector<std::string> rows(ConfigTreeItem* root)
{
    std::vector<std::string> out;
    for (const FolderRow& r : folder_tree_rows(root))
        out.push_back(std::string(r.item->text) + "@" + std::to_string(r.x) + "," +
                      std::to_string(r.y));
    return out;
}

TEST(FolderTree, FlatTreeOneRowPerChild)
{
    Tree t;
    add_tree_child(t.root, "a", "p");
    add_tree_child(t.root, "b", "p");
    // Children of the root sit at x = 20, and rows start at y = 10 and step 25 apart.
    EXPECT_EQ(rows(t.root), (std::vector<std::string>{"a@20,10", "b@20,35"}));
}

TEST(FolderTree, OpeningAFolderShiftsTheRowsBelow)
{
    Tree t;
    add_tree_child(t.root, "top", "p");
    ConfigTreeItem* mid = add_tree_child(t.root, "mid", "p");
    ConfigTreeItem* inner = add_tree_child(mid, "inner", "p");
    add_tree_child(inner, "deep", "p");
    add_tree_child(mid, "second", "p");
    add_tree_child(t.root, "bottom", "p");
    EXPECT_EQ(rows(t.root), (std::vector<std::string>{"top@20,10", "mid@20,35", "bottom@20,60"}));
    mid->open = 1;
    // Each open level indents its children 40 more (20, 60, 100), and every row below moves down
    // 25 for each row shown.
    EXPECT_EQ(rows(t.root), (std::vector<std::string>{"top@20,10", "mid@20,35", "inner@60,60",
                                                      "second@60,85", "bottom@20,110"}));
    inner->open = 1;
    EXPECT_EQ(rows(t.root)[3], "deep@100,85");
    mid->open = 0;
    // Closing mid hides inner and deep even though inner stays open.
    EXPECT_EQ(rows(t.root), (std::vector<std::string>{"top@20,10", "mid@20,35", "bottom@20,60"}));
}

// ---- supplies page -------------------------------------------------------------------

TEST(Supplies, LevelIndex)
{
    // The cases fit a ratio rounded to whole tenths and clamped to 1 through 10. 0.349 gives 3 and
    // 0.35 gives 4, while 0.04, 0 and negatives give 1 and 1.7 gives 10.
    struct Case {
        double ratio;
        int want;
    } cases[] = {{0.0, 1}, {0.04, 1}, {0.3, 3}, {0.349, 3}, {0.35, 4}, {0.75, 8}, {1.0, 10}, {1.7, 10},
                 {-0.5, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(supply_level_index(c.ratio), c.want) << c.ratio;
}

// The printer number that indexes the global SupplyLevels table in these tests.
constexpr uint32_t kPrinter = 7;

// Fills one slot's four texts in order: total, current, capacity and pages printed. snprintf cuts
// each one to SUPPLY_TEXT.
void levels(int slot, const char* total, const char* current, const char* capacity = "Not Available",
            const char* pages = "Not Available")
{
    const char* f[] = {total, current, capacity, pages};
    for (int i = 0; i < 4; ++i)
        std::snprintf(SupplyLevels[kPrinter][slot][i], SUPPLY_TEXT, "%s", f[i]);
}

// SupplyLevels is global and survives between tests, so every case starts by setting all slots
// back to "Not Available".
void clear_levels()
{
    for (int slot = 0; slot < SUPPLY_INDEXES; ++slot)
        levels(slot, "Not Available", "Not Available");
}

// "kind name@x,y [bubble]" of the page's widgets, in order.
std::vector<std::string> page(int model_class, uint32_t number = kPrinter)
{
    // The test reads w.kind as an index into this array, so the names' order follows the widget
    // kinds' numbering.
    static const char* const kinds[] = {"hsep", "vsep", "form", "formlabel", "label", "picture"};
    std::vector<std::string> out;
    for (const SupplyWidget& w : plan_supplies_page(model_class, number, nullptr)) {
        std::string line = std::string(kinds[w.kind]) + " " + w.text + "@" +
                           std::to_string(w.x) + "," + std::to_string(w.y);
        if (!w.bubble.empty())
            line += " [" + w.bubble + "]";
        out.push_back(line);
    }
    return out;
}

TEST(Supplies, OneTonerPictureByCurrentLevel)
{
    struct Case {
        const char* total;
        const char* current;
        const char* want;
    } cases[] = {{"10", "10", "toner_1"}, {"10", "7", "toner_2"}, {"10", "6", "toner_3"},
                 {"10", "2", "toner_4"},  {"10", "1", "toner_5"}, {"5", "12", "toner_1"}};
    // Classes 8, 18 and 20 share this one-toner layout. The current level picks toner_1 for full
    // and toner_5 for nearly empty, and a current above total, such as 12 of 5, counts as full.
    for (int model : {8, 18, 20})
        for (const Case& c : cases) {
            clear_levels();
            levels(1, c.total, c.current, "6000", "1234");
            std::vector<std::string> want = {
                std::string("picture ") + c.want + "@123,60 [Current Level:" + c.current + "]",
                "label Toner @40,33",
                "form ff@20,40",
                "formlabel Toner Capacity:6000@90,120",
                "formlabel Pages Printed:1234@90,150"};
            EXPECT_EQ(page(model), want) << model << " " << c.current;
        }
    clear_levels();
    levels(1, "Not Available", "5");
    // A total that is not a number leaves the page empty.
    EXPECT_TRUE(page(8).empty());
}

TEST(Supplies, FourTonersGrid)
{
    clear_levels();
    levels(1, "10", "0");
    levels(2, "10", "10");
    levels(3, "10", "3");
    levels(4, "10", "5");
    // The picture number is the level index of current over total. 0 of 10 clamps to 1, and 3 of
    // 10 and 5 of 10 give 3 and 5.
    std::vector<std::string> want = {
        "hsep ffs@1,140", "vsep ffs@212,1",
        "picture toners_b_1@25,30 [Current Level=0 Total Levels=10]",
        "picture toners_c_10@237,30 [Current Level=10 Total Levels=10]",
        "picture toners_m_3@25,170 [Current Level=3 Total Levels=10]",
        "picture toners_y_5@237,170 [Current Level=5 Total Levels=10]"};
    EXPECT_EQ(page(9), want);
    // A slot without a total ends the page there.
    levels(3, "0", "3");
    // Class 19 keeps the separators and the first two pictures, then stops at slot 3 with its
    // total of 0.
    EXPECT_EQ(page(19), std::vector<std::string>(want.begin(), want.begin() + 4));
}

TEST(Supplies, ColourRowAndInkCartridges)
{
    clear_levels();
    for (int slot = 1; slot <= 8; ++slot)
        levels(slot, "1000", "250");
    levels(2, "1000", "1500");
    // Class 13 shows the part used: 250 of 1000 gives the label 75.0% and picture 8, and 1500 of
    // 1000 gives 0.0% and picture 1.
    std::vector<std::string> ink = page(13);
    ASSERT_EQ(ink.size(), 1u + 2 * 7);  // separator, then label and picture of 7 cells
    EXPECT_EQ(ink[0], "hsep ffs@1,140");
    EXPECT_EQ(ink[1], "label 75.0%@25,110");
    EXPECT_EQ(ink[2], "picture tonerc_b_8@15,30");
    EXPECT_EQ(ink[3], "label 0.0%@131,110");
    EXPECT_EQ(ink[4], "picture tonerc_c_1@121,30");
    EXPECT_EQ(ink[13], "label 75.0%@237,250");
    EXPECT_EQ(ink[14], "picture tonerc_m_8@227,170");
    // Class 15 shows current over total instead: 250 of 1000 gives 25.0% and picture 3, and 1500
    // of 1000 clamps to picture 10.
    std::vector<std::string> row = page(15);
    ASSERT_EQ(row.size(), 2u * 4);  // one row of four cells, no separator
    EXPECT_EQ(row[0], "label 25.0%@25,160");
    EXPECT_EQ(row[1], "picture tonerc_b_3@15,80 [Current Level=250 Total Levels=1000]");
    EXPECT_EQ(row[3], "picture tonerc_c_10@121,80 [Current Level=1500 Total Levels=1000]");
    EXPECT_EQ(row[7], "picture tonerc_m_3@333,80 [Current Level=250 Total Levels=1000]");
    // Other classes and numbers beyond the table get an empty page.
    EXPECT_TRUE(page(12).empty());
    EXPECT_TRUE(page(13, SUPPLY_PRINTERS).empty());
    // Class 14 ends its page at the first slot without a total, here after two cells.
    levels(3, "Not Available", "1");
    EXPECT_EQ(page(14).size(), 1u + 2 * 2);
}

// ---- extended status lists --------------------------------------------------------------

TEST(ExtendedStatus, ItemsOfBothLists)
{
    PrinterNode* p = alloc_printer_node();
    ASSERT_NE(p->info, nullptr);
    PrinterInfo& info = *p->info;
    // A printer without a StatusNode yields an empty error list.
    EXPECT_TRUE(extended_status_texts(p).errors.empty());  // no StatusNode
    StatusNode* status = static_cast<StatusNode*>(create_status_node(p)->data);

    struct Case {
        int model;
        const char* error_text;
        std::vector<std::string> want;
    } cases[] = {{8, nullptr, {"Down"}},
                 {8, "unreachable", {"Down"}},
                 {1005, "Print server not responding", {"Print server not responding"}},
                 {1005, nullptr, {"Down"}}};
    // Class 8 lists "Down" whatever its error text says. Class 1005 lists its error text when one
    // is set, and "Down" otherwise.
    for (const Case& c : cases) {
        info.model_class = uint16_t(c.model);
        p->error_text = const_cast<char*>(c.error_text);
        EXPECT_EQ(extended_status_texts(p).errors, c.want) << c.model;
    }
    // Cleared so that the later texts come from the status node alone.
    p->error_text = nullptr;

    // The printer's entry changed (a rename): the lists are emptied, but the
    // printer is up and its row shows the condition last reported.
    StatusEntry last{};
    last.text2 = const_cast<char*>("Plotter ready");
    for (int model : {5, 1005}) {
        info.model_class = uint16_t(model);
        status->down = 0;
        status->shown = &last;
        EXPECT_EQ(extended_status_texts(p).errors, std::vector<std::string>{"Plotter ready"})
            << model;
        status->down = 1;  // a printer that is down is listed "Down" all the same
        EXPECT_EQ(extended_status_texts(p).errors, std::vector<std::string>{"Down"}) << model;
    }
    status->shown = nullptr;

    StatusEntry paper{}, door{}, ready{};
    paper.text2 = const_cast<char*>("Tray 1 is out of paper");
    door.text2 = const_cast<char*>("Front door open");
    ready.text2 = const_cast<char*>("Warming up");
    // The three entries are locals of this test. Entries in the primary list become errors, and
    // entries in the informational list become information.
    NodePtr nPaper{nullptr, STATUS_ENTRY, &paper}, nDoor{nullptr, STATUS_ENTRY, &door},
        nReady{nullptr, STATUS_ENTRY, &ready};
    append_node_list(status->primary, &nPaper);
    append_node_list(status->primary, &nDoor);
    append_node_list(status->informational, &nReady);
    ExtStatusTexts texts = extended_status_texts(p);
    EXPECT_EQ(texts.errors, (std::vector<std::string>{"Tray 1 is out of paper", "Front door open"}));
    EXPECT_EQ(texts.information, std::vector<std::string>{"Warming up"});
    // Classes 7 and 251 have an information list, and class 8 does not.
    EXPECT_TRUE(has_information_list(7) && has_information_list(251) && !has_information_list(8));

    // Both lists get last = -1 before the printer node is freed.
    status->primary->last = -1;
    status->informational->last = -1;
    free_printer_node(p);
}

}  // namespace
