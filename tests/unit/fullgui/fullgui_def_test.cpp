// The fullgui.def reader: the long and short forms of each line kind, letter
// tokens and size lists, corrupt and missing files with their messages, and
// the per-type cache with its accessors.
#include <functional>
#include <string>
#include <vector>

#include "model/fullgui_def.h"
#include "model/gengui.h"
#include "runtime/nls.h"
#include "tests/unit/fullgui/fixture.h"
#include "tests/unit/model/support.h"

namespace {

using Lines = std::vector<std::string>;

// A sound definition with one row of every section.
Lines baseLines()
{
    // The layout each case edits: a header, one op-panel line, a bar line announcing two buttons
    // followed by a long and a short button, a status-info line announcing two items followed by a
    // full and a short item, one GUI item announcing two picture lines of two groups each, then
    // those two lines. Each count in the header and in the announcing lines matches the lines that
    // follow. A case that removes lines must lower the matching count, because announcing more
    // lines than follow makes the file corrupt.
    return {
        "400 700 1 1 1 1 0",
        "12 34 100 200 YES w1 w2",
        "8 8 56 500 NO 2",
        "exit() exitup_icon armed_pic * 3 4 YES",
        "vntprt() vntprt_icon1 50 4 NO",
        "310 100 280 425 NO 2 -misc-fixed-medium-r-normal--13-*",
        "Tray tray_pic 1 2 3 4 5 6 9x15bold",
        "Env env_pic 7 8 9 10 *",
        "10 100 350 290 YES 10 40 300 270 2 2 6 8 9 10 68 20 290 word 9x15 bold",
        "BASE_PRINTER 2h110w160o0 55 60 base_l 1h76w110o0 80 45 base_s",
        "T1F0C500 2h32w160o1 55 c+f2 tray_l 1H22W110O1 P80 C+F2 Tray_S",
    };
}

// Indexes into baseLines of the first button line, the status-info line, the first status item,
// the GUI item and the first picture line. They hold only for the unedited layout, so after an
// insert or erase before them they point at other lines.
constexpr int BUTTON_1 = 3, STATUS_INFO = 5, ITEM_1 = 6, GUI_ITEM = 8, PICTURE_1 = 9;

using FullGuiDefTest = FullGuiFixture;

// Pieces are grouped by size into lists named "SIZE#" plus the size number (2 for the group
// "2h110w160o0"), and each list holds its pieces under their picture-line keys. This finds the
// list, then the piece by exact key, and gives nullptr when no piece has that key.
const PicturePiece* pieceIn(const GuiItemDef& item, int size, const char* key)
{
    std::string name = "SIZE#" + std::to_string(size);
    NodeList* pieces = static_cast<NodeList*>(find_named_data(item.sizes, name.c_str()));
    return static_cast<const PicturePiece*>(find_named_data(pieces, key));
}

TEST_F(FullGuiDefTest, LongAndShortFormsOfEachLineKind)
{
    // Each case edits a fresh copy of the base lines and checks one line kind; a case with an
    // empty edit checks the unedited base file.
    struct Case {
        const char* what;
        std::function<void(Lines&)> edit;
        std::function<void(const FullGuiDef&)> check;
    } cases[] = {
        {"header", [](Lines&) {},
         [](const FullGuiDef& d) {
             EXPECT_EQ(d.board_height, 400);
             EXPECT_EQ(d.board_width, 700);
             EXPECT_EQ(d.panels->count, 1);
             EXPECT_EQ(d.bars->count, 1);
             EXPECT_EQ(d.infos->count, 1);
             EXPECT_EQ(d.items->count, 1);
         }},
        {"op-panel line", [](Lines&) {},
         [](const FullGuiDef& d) {
             const PanelPlacement& p = d.panels->rows[0];
             EXPECT_EQ(p.x, 12);
             EXPECT_EQ(p.y, 34);
             EXPECT_EQ(p.height, 100);
             EXPECT_EQ(p.width, 200);
             // YES reads as 1; the next case shows that any other word, lower-case "yes" included,
             // reads as 0.
             EXPECT_EQ(p.flag, 1);
             EXPECT_STREQ(p.word1, "w1");
             EXPECT_STREQ(p.word2, "w2");
         }},
        {"a flag word other than YES clears the flag",
         [](Lines& l) { l[1] = "12 34 100 200 yes w1 w2"; },
         [](const FullGuiDef& d) { EXPECT_EQ(d.panels->rows[0].flag, 0); }},
        {"long button with one picture named and one \"*\"", [](Lines&) {},
         [](const FullGuiDef& d) {
             const ButtonBarDef& bar = d.bars->rows[0];
             EXPECT_EQ(bar.count, 2);
             EXPECT_EQ(bar.scrolled, 0);
             const ButtonDef& b = bar.rows[0];
             // A long button line has seven words: action, picture, armed picture, insensitive
             // picture, x, y and the privileged flag. A "*" in either extra picture slot leaves
             // that pointer null.
             EXPECT_STREQ(b.action, "exit()");
             EXPECT_STREQ(b.picture, "exitup_icon");
             EXPECT_STREQ(b.armed, "armed_pic");
             EXPECT_EQ(b.insensitive, nullptr);
             EXPECT_EQ(b.x, 3);
             EXPECT_EQ(b.y, 4);
             EXPECT_EQ(b.privileged, 1);
         }},
        {"short button", [](Lines&) {},
         [](const FullGuiDef& d) {
             // The short form has five words (action, picture, x, y, flag), and both extra
             // pictures stay null.
             const ButtonDef& b = d.bars->rows[0].rows[1];
             EXPECT_STREQ(b.action, "vntprt()");
             EXPECT_STREQ(b.picture, "vntprt_icon1");
             EXPECT_EQ(b.armed, nullptr);
             EXPECT_EQ(b.insensitive, nullptr);
             EXPECT_EQ(b.x, 50);
             EXPECT_EQ(b.privileged, 0);
         }},
        {"long button with both pictures \"*\"",
         [](Lines& l) { l[BUTTON_1] = "exit() exitup_icon * * 3 4 YES"; },
         [](const FullGuiDef& d) {
             EXPECT_EQ(d.bars->rows[0].rows[0].armed, nullptr);
             EXPECT_EQ(d.bars->rows[0].rows[0].insensitive, nullptr);
         }},
        {"scrolled button bar", [](Lines& l) { l[2] = "8 8 56 500 YES 2"; },
         [](const FullGuiDef& d) { EXPECT_EQ(d.bars->rows[0].scrolled, 1); }},
        {"status info: the font is the rest of the line", [](Lines&) {},
         [](const FullGuiDef& d) {
             // After the item count, everything to the end of the line is the font, spaces
             // included; the GUI item's label font "9x15 bold" is read the same way.
             const StatusInfoDef& s = d.infos->rows[0];
             EXPECT_EQ(s.x, 310);
             EXPECT_EQ(s.width, 425);
             EXPECT_EQ(s.count, 2);
             EXPECT_STREQ(s.font, "-misc-fixed-medium-r-normal--13-*");
         }},
        {"full status item", [](Lines& l) { l[ITEM_1] = "Tray tray_pic 1 2 3 4 5 6 9x15bold big"; },
         [](const FullGuiDef& d) {
             // Nine or more words make the full form: prefix, picture, tile x and y, picture x and
             // y, label x and y, then a font that again runs to the line end, as "9x15bold big"
             // shows.
             const StatusItemDef& s = d.infos->rows[0].rows[0];
             EXPECT_STREQ(s.prefix, "Tray");
             EXPECT_STREQ(s.picture, "tray_pic");
             EXPECT_EQ(s.tile_x, 1);
             EXPECT_EQ(s.tile_y, 2);
             EXPECT_EQ(s.picture_x, 3);
             EXPECT_EQ(s.picture_y, 4);
             EXPECT_EQ(s.label_x, 5);
             EXPECT_EQ(s.label_y, 6);
             EXPECT_STREQ(s.font, "9x15bold big");
             EXPECT_EQ(s.full_form, 1);
         }},
        {"full status item with the font \"*\"",
         [](Lines& l) { l[ITEM_1] = "Tray tray_pic 1 2 3 4 5 6 *"; },
         [](const FullGuiDef& d) {
             // A "*" font gives a null font, yet the item keeps its full form.
             EXPECT_EQ(d.infos->rows[0].rows[0].font, nullptr);
             EXPECT_EQ(d.infos->rows[0].rows[0].full_form, 1);
         }},
        {"short status item", [](Lines&) {},
         [](const FullGuiDef& d) {
             // The short form ends after the picture coordinates with a seventh word that must be
             // "*"; the label coordinates stay 0 and there is no font.
             const StatusItemDef& s = d.infos->rows[0].rows[1];
             EXPECT_STREQ(s.prefix, "Env");
             EXPECT_EQ(s.picture_y, 10);
             EXPECT_EQ(s.label_x, 0);
             EXPECT_EQ(s.label_y, 0);
             EXPECT_EQ(s.font, nullptr);
             EXPECT_EQ(s.full_form, 0);
         }},
        {"a font whose text also stands earlier in the line is taken where it stands",
         [](Lines& l) {
             // The count is 0 here, so both status items are erased to match it. The font is the
             // last "0", so it is cut at its own place in the line and not at the first place its
             // text occurs.
             l[STATUS_INFO] = "310 100 280 425 NO 0 0";
             l.erase(l.begin() + ITEM_1, l.begin() + ITEM_1 + 2);
         },
         [](const FullGuiDef& d) { EXPECT_STREQ(d.infos->rows[0].font, "0"); }},
        {"GUI item", [](Lines&) {},
         [](const FullGuiDef& d) {
             // The GUI item's twenty words, in order: x, y, height, width, scroll flag, tiled
             // board x, y, height and width, picture-line count, group count, size budget, logo x
             // and y, label x, y, height and width, a word, and the label font up to the line end.
             const GuiItemDef& g = d.items->rows[0];
             EXPECT_EQ(g.x, 10);
             EXPECT_EQ(g.y, 100);
             EXPECT_EQ(g.height, 350);
             EXPECT_EQ(g.width, 290);
             EXPECT_EQ(g.scrolled, 1);
             EXPECT_EQ(g.tiled_x, 10);
             EXPECT_EQ(g.tiled_y, 40);
             EXPECT_EQ(g.tiled_height, 300);
             EXPECT_EQ(g.tiled_width, 270);
             EXPECT_EQ(g.lines, 2);
             EXPECT_EQ(g.groups, 2);
             EXPECT_EQ(g.size_budget, 6);
             EXPECT_EQ(g.logo_x, 8);
             EXPECT_EQ(g.logo_y, 9);
             EXPECT_EQ(g.label_x, 10);
             EXPECT_EQ(g.label_y, 68);
             EXPECT_EQ(g.label_height, 20);
             EXPECT_EQ(g.label_width, 290);
             EXPECT_STREQ(g.word, "word");
             EXPECT_STREQ(g.label_font, "9x15 bold");
         }},
        {"picture lines: one piece per group, in its size list", [](Lines&) {},
         [](const FullGuiDef& d) {
             // Each picture line is a key followed by as many groups (size word, x word, y word,
             // picture) as the item's group count. Here the first group is size 2 and the second
             // size 1, so both size lists exist, in ascending order.
             const GuiItemDef& g = d.items->rows[0];
             EXPECT_EQ(namesOf(g.sizes), (std::vector<std::string>{"SIZE#1", "SIZE#2"}));
             const PicturePiece* base = pieceIn(g, 2, "BASE_PRINTER");
             ASSERT_NE(base, nullptr);
             EXPECT_STREQ(base->picture, "base_l");
             EXPECT_EQ(base->height, 110);
             EXPECT_EQ(base->width, 160);
             EXPECT_EQ(base->x_position, 55);
             EXPECT_EQ(base->y_position, 60);
             // Upper-case letters read like lower-case ones; the picture
             // name keeps its case.
             const PicturePiece* tray = pieceIn(g, 1, "T1F0C500");
             ASSERT_NE(tray, nullptr);
             EXPECT_STREQ(tray->picture, "Tray_S");
             // "1H22W110O1" gives size 1, height 22, width 110 and layer 1; in the place words,
             // "P80" is x position 80 and "C+F2" sets y stacking 1 with y overlap 2.
             EXPECT_EQ(tray->height, 22);
             EXPECT_EQ(tray->width, 110);
             EXPECT_EQ(tray->layer, 1);
             EXPECT_EQ(tray->x_position, 80);
             EXPECT_EQ(tray->y_stacking, 1);
             EXPECT_EQ(tray->y_overlap, 2);
         }},
        {"the key keeps its case",
         [](Lines& l) { l[PICTURE_1] = "Base_Printer 2h1 0 0 a 1h1 0 0 b"; },
         [](const FullGuiDef& d) {
             // Key lookup is exact, so the piece is found only under the key as it is spelled in
             // the file.
             EXPECT_NE(pieceIn(d.items->rows[0], 2, "Base_Printer"), nullptr);
             EXPECT_EQ(pieceIn(d.items->rows[0], 2, "BASE_PRINTER"), nullptr);
         }},
        {"two blanks shift the groups that follow",
         [](Lines& l) { l[PICTURE_1] = "BASE_PRINTER 2h110  55 60 base_l 1h76w110o0 80 45 base_s"; },
         [](const FullGuiDef& d) {
             // The second group starts one word early: its size word is the
             // first group's picture name.
             const PicturePiece* shifted = pieceIn(d.items->rows[0], 0, "BASE_PRINTER");
             // The misread piece goes into the size 0 list under the same key and takes "45" as
             // its picture, and the file is still read with no message.
             ASSERT_NE(shifted, nullptr);
             EXPECT_STREQ(shifted->picture, "45");
         }},
        {"no op panel and no picture boards",
         [](Lines& l) {
             // The header announces no op panel and no GUI item.
             l[0] = "400 700 0 1 1 0 0";
             // Erasing from the GUI item to the end comes first. Erasing the op-panel line first
             // would move every later line up by one, and GUI_ITEM would then miss the GUI item
             // line.
             l.erase(l.begin() + GUI_ITEM, l.end());
             l.erase(l.begin() + 1);
         },
         [](const FullGuiDef& d) {
             EXPECT_EQ(d.panels->count, 0);
             EXPECT_EQ(d.items->count, 0);
             EXPECT_EQ(d.bars->count, 1);
         }},
        {"lines after the last expected line are ignored",
         [](Lines& l) { l.push_back("anything at all"); },
         [](const FullGuiDef& d) { EXPECT_EQ(d.items->rows[0].lines, 2); }},
    };
    // Each case writes the laser type's file, clears earlier messages and reads into a zeroed
    // local definition. A return of 0 with no message marks a sound read, and clear_full_gui_def
    // releases the rows before the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lines lines = baseLines();
        c.edit(lines);
        writeDef("laser", lines);
        clearShownMessages();
        FullGuiDef def = {};
        ASSERT_EQ(readFullGuiDef(&def, 8), 0);
        EXPECT_EQ(shownTexts(), std::vector<std::string>{});
        c.check(def);
        clear_full_gui_def(&def);
    }
}

// createPicturePiece is called directly with a size word, an x word and a y word. In the size
// word, h is height, w width and o layer. In a place word, a bare or p number is the position, o
// the offset, c+ or c- a stacking of 1 or -1, f the overlap and s the s field. A letter with no
// number after it adds nothing, and a height beyond the int range stops at INT32_MAX.
TEST_F(FullGuiDefTest, LetterTokensOfSizeAndPlaceWords)
{
    struct Case {
        const char* size;
        const char* x;
        const char* y;
        int height, width, layer;
        int xPosition, xStacking, xOffset, xOverlap, xS;
        int yPosition, yStacking, yOffset, yOverlap, yS;
    } cases[] = {
        {"2h40", "120", "0", 40, 0, 0, 120, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"s3w9o2", "p7o-3", "c+f8", 0, 9, 2, 7, 0, -3, 0, 0, 0, 1, 0, 8, 0},
        {"h5", "c-", "cx", 5, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"1", "12f4s6", "p0o9", 0, 0, 0, 12, 0, 0, 4, 6, 0, 0, 9, 0, 0},
        {"h", "f", "s", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"h99999999999", "-5", "c+c-", INT32_MAX, 0, 0, -5, 0, 0, 0, 0, 0, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + c.x + " " + c.y);
        NodePtr* node = createPicturePiece("KEY", c.size, c.x, c.y, "pic");
        ASSERT_NE(node, nullptr);
        // The node is a PICTURE_SIZE node named by the key, and its data is the PicturePiece.
        EXPECT_EQ(node->kind, PICTURE_SIZE);
        EXPECT_STREQ(node->name, "KEY");
        const PicturePiece& p = *static_cast<PicturePiece*>(node->data);
        EXPECT_STREQ(p.picture, "pic");
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.layer, c.layer);
        EXPECT_EQ(p.x_position, c.xPosition);
        EXPECT_EQ(p.x_stacking, c.xStacking);
        EXPECT_EQ(p.x_offset, c.xOffset);
        EXPECT_EQ(p.x_overlap, c.xOverlap);
        EXPECT_EQ(p.x_s, c.xS);
        EXPECT_EQ(p.y_position, c.yPosition);
        EXPECT_EQ(p.y_stacking, c.yStacking);
        EXPECT_EQ(p.y_offset, c.yOffset);
        EXPECT_EQ(p.y_overlap, c.yOverlap);
        EXPECT_EQ(p.y_s, c.yS);
        // The node was made here, so the test frees it with freePiece.
        freePiece(node);
    }
}

TEST_F(FullGuiDefTest, SizeListsEndUpInAscendingSizeNumber)
{
    // The GUI item announces two picture lines of four groups each. Line A gives bare size numbers
    // 3, 1, 4, 2, and line B gives s-prefixed ones 2, 3, 1, 4.
    writeDef("laser", {"10 10 0 0 0 1 0", "0 0 10 10 NO 0 0 10 10 2 4 5 0 0 0 0 0 0 * f",
                       "A 3 0 0 a3 1 0 0 a1 4 0 0 a4 2 0 0 a2",
                       "B s2h1 0 0 b2 s3h1 0 0 b3 s1h1 0 0 b1 s4 0 0 b4"});
    const GuiItemDef* item = fullGuiItem(8, 0);
    ASSERT_NE(item, nullptr);
    // Whatever the order within a line, the lists come out as sizes 1 to 4.
    EXPECT_EQ(namesOf(item->sizes),
              (std::vector<std::string>{"SIZE#1", "SIZE#2", "SIZE#3", "SIZE#4"}));
    for (int s = 0; s <= item->sizes->last; ++s) {
        // Each list node carries its size number, read back with size_list_number.
        EXPECT_EQ(size_list_number(item->sizes->items[s]), s + 1);
        NodeList* pieces = static_cast<NodeList*>(item->sizes->items[s]->data);
        EXPECT_EQ(namesOf(pieces), (std::vector<std::string>{"A", "B"}));  // file order
    }
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
}

TEST_F(FullGuiDefTest, ACorruptLineRefusesTheWholeFile)
{
    struct Case {
        const char* what;
        // Each case breaks one rule: a wrong field count, a word where a number belongs, a
        // negative count, a count beyond the int range, or a count announcing more lines or groups
        // than follow.
        std::function<void(Lines&)> edit;
    } cases[] = {
        {"header with six numbers", [](Lines& l) { l[0] = "400 700 1 1 1 1"; }},
        {"header with a word", [](Lines& l) { l[0] = "400 wide 1 1 1 1 0"; }},
        {"negative count", [](Lines& l) { l[0] = "400 700 -1 1 1 1 0"; }},
        {"more op-panel lines than the file has", [](Lines& l) { l[0] = "400 700 40 1 1 1 0"; }},
        {"count beyond the int range", [](Lines& l) { l[0] = "400 700 99999999999 1 1 1 0"; }},
        {"op-panel line with six fields", [](Lines& l) { l[1] = "12 34 100 200 YES w1"; }},
        {"button bar announcing more buttons than follow",
         [](Lines& l) {
             l[2] = "8 8 56 500 NO 9";
             l.erase(l.begin() + STATUS_INFO, l.end());
         }},
        {"button bar with a negative count", [](Lines& l) { l[2] = "8 8 56 500 NO -2"; }},
        {"button line with four words", [](Lines& l) { l[BUTTON_1] = "exit() exitup_icon 3 4"; }},
        {"button line with six fields", [](Lines& l) { l[BUTTON_1] = "exit() a b c 3 4"; }},
        {"status info without its font", [](Lines& l) { l[STATUS_INFO] = "310 100 280 425 NO 2"; }},
        {"short status item whose last word is not \"*\"",
         [](Lines& l) { l[ITEM_1 + 1] = "Env env_pic 7 8 9 10 fixed"; }},
        {"status item with eight fields", [](Lines& l) { l[ITEM_1] = "Tray tray_pic 1 2 3 4 5 6"; }},
        {"GUI item with nineteen fields",
         [](Lines& l) { l[GUI_ITEM] = "10 100 350 290 YES 10 40 300 270 2 2 6 8 9 10 68 20 290 word"; }},
        {"GUI item announcing more picture lines than follow",
         [](Lines& l) { l[GUI_ITEM] = "10 100 350 290 YES 10 40 300 270 3 2 6 8 9 10 68 20 290 w f"; }},
        {"GUI item with a negative group count",
         [](Lines& l) { l[GUI_ITEM] = "10 100 350 290 YES 10 40 300 270 2 -1 6 8 9 10 68 20 290 w f"; }},
        {"picture line with fewer groups than K",
         [](Lines& l) { l[PICTURE_1] = "BASE_PRINTER 2h110w160o0 55 60 base_l"; }},
        {"picture line whose last group lacks its picture",
         [](Lines& l) { l[PICTURE_1] = "BASE_PRINTER 2h110w160o0 55 60 base_l 1h76w110o0 80 45"; }},
        {"picture line of blanks", [](Lines& l) { l[PICTURE_1] = "   "; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cached definitions are dropped so that this case's file is the one read.
        free_full_gui_defs();
        Lines lines = baseLines();
        c.edit(lines);
        std::string path = writeDef("laser", lines);
        clearShownMessages();
        EXPECT_EQ(getFullGuiDef(8), nullptr);
        // A refused file gives null and exactly one info message naming the file's path.
        EXPECT_EQ(shownTexts(), (std::vector<std::string>{
                                    "Corrupt FullGui: Printer Graphic definition file " + path +
                                    " is corrupt.\n"}));
        ASSERT_EQ(shownMessages().size(), 1u);
        EXPECT_EQ(shownMessages()[0].kind, MESSAGE_INFO);
    }
}

TEST_F(FullGuiDefTest, MissingFileAndUnknownTypeGiveNoDefinition)
{
    // Type 9 is listed in printers.def but its directory has no fullgui.def, while type 12 is not
    // listed at all; each gives null and its own message.
    std::string path = typeDir("missing") + "/fullgui.def";
    struct Case {
        uint16_t type;
        std::string message;
    } cases[] = {
        {9, "Can't open file: Unable to read .def File: " + path + "\n"},
        {12, "Unknown Printer: Printer type 12 is unknown.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        clearShownMessages();
        EXPECT_EQ(getFullGuiDef(c.type), nullptr);
        EXPECT_EQ(shownTexts(), std::vector<std::string>{c.message});
        // The window then gets a board of size 0 without panel, bars and
        // picture boards.
        EXPECT_EQ(fullGuiBoardHeight(c.type), 0);
        EXPECT_EQ(fullGuiBoardWidth(c.type), 0);
        EXPECT_EQ(fullGuiPanelCount(c.type), 0);
        EXPECT_EQ(fullGuiBarCount(c.type), 0);
        EXPECT_EQ(fullGuiStatusInfoCount(c.type), 0);
        EXPECT_EQ(fullGuiItemCount(c.type), 0);
        EXPECT_EQ(fullGuiBar(c.type, 0), nullptr);
        // With no definition the panel rectangle is all zeros; the sum checks the four fields in
        // one comparison.
        FullGuiRect r = fullGuiPanelRect(c.type, 0);
        EXPECT_EQ(r.x + r.y + r.height + r.width, 0);
        // Status item lookup also gives null when there is no definition.
        EXPECT_EQ(findStatusItem(c.type, 0, "Tray"), nullptr);
    }
}

TEST_F(FullGuiDefTest, ADefinitionIsReadOnceAndAFailedOneAgain)
{
    writeDef("laser", baseLines());
    FullGuiDef* first = getFullGuiDef(8);
    ASSERT_NE(first, nullptr);
    // The file is overwritten with a line that would be refused if it were read again.
    writeDef("laser", {"garbage"});
    EXPECT_EQ(getFullGuiDef(8), first);  // cached: the file is not read again
    EXPECT_EQ(fullGuiBoardWidth(8), 700);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});

    // A type without a definition tries again at every use.
    writeDef("dotmatrix", {"garbage"});
    // Each failed request reads the file again and shows its own message, so two are counted. Once
    // the file is sound the next request succeeds, so a failure is not remembered.
    EXPECT_EQ(getFullGuiDef(3), nullptr);
    EXPECT_EQ(getFullGuiDef(3), nullptr);
    EXPECT_EQ(shownMessages().size(), 2u);
    writeDef("dotmatrix", baseLines());
    clearShownMessages();
    EXPECT_NE(getFullGuiDef(3), nullptr);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
}

TEST_F(FullGuiDefTest, AccessorsAnswerFromTheRows)
{
    Lines lines = baseLines();
    // The header now announces two op-panel lines, and the second is inserted right after the
    // first; its two "*" words are accepted.
    lines[0] = "400 700 2 1 1 1 0";
    lines.insert(lines.begin() + 2, "99 98 0 0 NO * *");
    writeDef("laser", lines);
    EXPECT_EQ(fullGuiBoardHeight(8), 400);
    EXPECT_EQ(fullGuiBoardWidth(8), 700);
    EXPECT_EQ(fullGuiPanelCount(8), 2);
    EXPECT_EQ(fullGuiBarCount(8), 1);
    EXPECT_EQ(fullGuiStatusInfoCount(8), 1);
    EXPECT_EQ(fullGuiItemCount(8), 1);
    // The panel, bar and status-info rectangles carry the row's x, y, height and width. The GUI
    // item rectangle keeps only height and width, with x and y 0. An index past the count gives
    // all zeros.
    struct {
        const char* what;
        FullGuiRect got, want;
    } rects[] = {
        {"panel 0", fullGuiPanelRect(8, 0), {12, 34, 100, 200}},
        {"panel 1", fullGuiPanelRect(8, 1), {99, 98, 0, 0}},
        {"panel beyond the count", fullGuiPanelRect(8, 2), {0, 0, 0, 0}},
        {"bar", fullGuiBarRect(8, 0), {8, 8, 56, 500}},
        {"status info", fullGuiStatusInfoRect(8, 0), {310, 100, 280, 425}},
        {"GUI item", fullGuiItemRect(8, 0), {0, 0, 350, 290}},
        {"GUI item beyond the count", fullGuiItemRect(8, 1), {0, 0, 0, 0}},
    };
    for (const auto& r : rects) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.got.x, r.want.x);
        EXPECT_EQ(r.got.y, r.want.y);
        EXPECT_EQ(r.got.height, r.want.height);
        EXPECT_EQ(r.got.width, r.want.width);
    }
    ASSERT_NE(fullGuiBar(8, 0), nullptr);
    EXPECT_EQ(fullGuiBar(8, 0)->count, 2);
    // A negative bar index gives null, as an index past the count does.
    EXPECT_EQ(fullGuiBar(8, -1), nullptr);
    ASSERT_NE(findStatusItem(8, 0, "Env"), nullptr);
    EXPECT_STREQ(findStatusItem(8, 0, "Env")->picture, "env_pic");
    EXPECT_EQ(findStatusItem(8, 0, "En"), nullptr);  // exact names only
    // There is only one status-info row, so index 1 finds nothing.
    EXPECT_EQ(findStatusItem(8, 1, "Env"), nullptr);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
}

}  // namespace
