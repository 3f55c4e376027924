// Picture keys, size choice, layering and placement of the printer picture,
// and the composition of a printer's picture items.
#include <string>
#include <vector>

#include "model/fullgui_def.h"
#include "model/picture_keys.h"
#include "model/picture_place.h"
#include "model/status.h"
#include "tests/unit/fullgui/fixture.h"
#include "tests/unit/model/support.h"

namespace {

using Keys = std::vector<std::string>;
using PicturePlaceTest = FullGuiFixture;

// Checks how a printer's configuration becomes picture keys, how status keys gain tray-capacity
// suffixes, which size list of a laser description is chosen for a budget, and where stacked
// pieces land. Each test builds a printer with makePrinter from a ConfigSpec, and the later tests
// first write a description with writeDef so that chooseSizeList and composePictureItems have size
// lists to pick from. composePictureItems fills the GUI node's pictures list, and pieceY and
// pieceX place each piece against the other pieces of the same list. Printers are freed case by
// case, and shownTexts must stay empty, so no step may report a message.
const PrinterConfig* configOf(const PrinterNode* printer)
{
    return get_full_gui_node(printer)->config;
}

TEST_F(PicturePlaceTest, ConfigurationKeys)
{
    // As the cases use it, a ConfigSpec holds whether there is a configuration, a tray list and a
    // bin list, then trays as {kind, number, paper, capacity}, bin capacities, the duplex flag and
    // print-head pairs; paper 7 gives F1 in a tray key and paper 2 gives F0.
    struct Case {
        const char* what;
        uint16_t model;
        ConfigSpec spec;
        Keys keys;
    } cases[] = {
        {"no configuration", 8, {false, false, false, {}, {}, false, {}}, {"BASE_PRINTER"}},
        {"print server without a known printer model", 1500,
         {true, true, true, {{1, 1, 2, 500}}, {250}, true, {}}, {"BASE_PRINTER"}},
        {"tray of kind 1, Letter paper (the example of the key grammar)", 8,
         {true, true, true, {{1, 2, 2, 500}}, {}, false, {}},
         {"BASE_PRINTER", "F", "S", "TENV0", "O", "T2F0C500"}},  // number 2 > T
        {"trays in number order in the S and F keys, legal flag, duplex", 8,
         {true, true, true, {{1, 2, 7, 500}, {1, 1, 2, 250}}, {}, true, {}},
         {"BASE_PRINTER", "F1025021500DUP", "S12502500", "TENV0", "O", "DUPLEX", "T2F1C500",
          "T1F0C250"}},
        {"feeders and multi-purpose trays count as envelope inputs, not in S or F", 8,
         {true, true, true, {{2, 1, 2, 75}, {5, 1, 2, 100}, {3, 1, 2, 100}, {4, 1, 2, 10}},
          {}, false, {}},
         {"BASE_PRINTER", "F", "S", "TENV2", "O", "F1F0C75", "MT1F0C100", "MP1F0C100",
          "ME1F0C10"}},
        {"unknown tray kind 0 has a key; kinds above 5 none", 8,
         {true, true, true, {{0, 1, 2, 50}, {6, 1, 2, 50}}, {}, false, {}},
         {"BASE_PRINTER", "F", "S", "TENV0", "O", "U1F0C50"}},
        {"output bins by place and capacity; print heads", 8,
         {true, true, true, {}, {500, 250}, false, {{7, 1}, {8, 2}}},
         {"BASE_PRINTER", "F", "S", "TENV0", "O500250", "O1C500", "O2C250", "PH7L1", "PH8L2"}},
    };
    // Worked example from the fourth case: trays 1 (250, paper 2) and 2 (500, paper 7) in number
    // order give F + 10250 + 21500 + DUP, that is number, legal flag and capacity per tray with
    // DUP for the duplex unit, and S + 1250 + 2500 with number and capacity only; the T keys keep
    // the spec's order, T2F1C500 before T1F0C250.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterNode* printer = makePrinter(c.model, c.spec);
        // Model 1500 yields only BASE_PRINTER even with a full configuration, as a printer without
        // a configuration does.
        EXPECT_EQ(configuration_picture_keys(configOf(printer), c.model), c.keys);
        free_printer_node(printer);
    }
}

TEST_F(PicturePlaceTest, StatusKeysNameTrayPiecesByCapacity)
{
    ConfigSpec spec;
    // Two trays share kind 1 and number 2 (capacities 500 and 2000), so the T2 status key expands
    // to two capacity keys in this list's order; kinds 3, 4, 5, 2 and 0 go with the MP, ME, MT, F
    // and U letters.
    spec.trays = {{1, 1, 2, 250}, {1, 2, 2, 500}, {3, 1, 2, 100}, {4, 1, 2, 10},
                  {5, 1, 2, 80},  {2, 2, 2, 75},  {0, 3, 2, 40},  {1, 2, 2, 2000}};
    PrinterNode* printer = makePrinter(8, spec);
    struct Case {
        const char* key;
        Keys keys;
    } cases[] = {
        {"EA5L1IIT2C1", {"EA5L1IIT2C1#500", "EA5L1IIT2C1#2000"}},
        {"EA6L1IIT1C8", {"EA6L1IIT1C8#250"}},
        {"EA6L1IIMP1C1", {"EA6L1IIMP1C1#100"}},
        {"EA6L1IIME1C1", {"EA6L1IIME1C1#10"}},
        {"EA6L1IIMT1C1", {"EA6L1IIMT1C1#80"}},
        {"EA6L1IIF2C1", {"EA6L1IIF2C1#75"}},
        {"EA6L1IIU3C1", {"EA6L1IIU3C1#40"}},
        {"EA5L1IIT9C1", {}},   // no such tray
        {"EA5L1IIC1", {}},     // names no tray
        {"EA5L1IIT", {}},      // a letter without a number
        {"EA5L1IT2C1", {}},    // no "II"
        {"R39", {}},
    };
    // A key gets one '#capacity' suffix per tray named by the letters and number after its 'II'
    // part; an absent tray number, a missing letter or number, a single 'I' or a key without that
    // part gives an empty list.
    for (const Case& c : cases)
        EXPECT_EQ(status_capacity_keys(c.key, configOf(printer)), c.keys) << c.key;
    // Without a configuration no tray can match, so the list is empty.
    EXPECT_EQ(status_capacity_keys("EA5L1IIT2C1", nullptr), Keys{});
    free_printer_node(printer);
}

TEST_F(PicturePlaceTest, SizeChoiceFollowsTheBudget)
{
    struct Case {
        const char* what;
        std::vector<int> sizes;
        int budget;
        ConfigSpec spec;
        int chosen;  // 0: no size list
    } cases[] = {
        {"one size, no configuration", {3}, 6, {false, false, false, {}, {}, false, {}}, 3},
        {"several sizes, no configuration", {1, 2}, 6, {false, false, false, {}, {}, false, {}}, 0},
        {"several sizes, no tray list", {1, 2}, 6, {true, false, true, {}, {250}, false, {}}, 0},
        {"several sizes, no bin list", {1, 2}, 6, {true, true, false, {{1, 1, 2, 250}}, {}, false, {}}, 0},
        {"limit 3 among 1, 2, 4", {1, 2, 4}, 6,
         {true, true, true, {{1, 1, 2, 250}, {1, 2, 2, 500}}, {250}, false, {}}, 2},
        {"nothing fits: the smallest", {4, 5}, 6,
         {true, true, true, {{1, 1, 2, 250}, {1, 2, 2, 500}}, {250}, false, {}}, 4},
        {"feeders and multi-purpose trays do not count", {1, 2, 4}, 6,
         {true, true, true, {{1, 1, 2, 250}, {2, 1, 2, 75}, {5, 1, 2, 80}}, {}, false, {}}, 4},
        {"the limit itself is taken", {1, 2, 3}, 4,
         {true, true, true, {{1, 1, 2, 250}}, {}, false, {}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        free_full_gui_defs();
        std::string budget = std::to_string(c.budget);
        std::string line = "KEY";
        // Each size adds four words to the KEY line: the size word s<N>, two zero coordinates and
        // the picture p<N>, so the chosen size can be read back from the picture name.
        for (int s : c.sizes)
            line += " s" + std::to_string(s) + " 0 0 p" + std::to_string(s);
        // In the second line the tenth word is the number of keys, the eleventh the number of
        // sizes and the twelfth the budget; the other words stay fixed across cases.
        writeDef("laser", {"10 10 0 0 0 1 0",
                           "0 0 10 10 NO 0 0 10 10 1 " + std::to_string(c.sizes.size()) + " " +
                               budget + " 0 0 0 0 0 0 * f",
                           line});
        PrinterNode* printer = makePrinter(8, c.spec);
        // The cases agree with a limit of the budget minus the kind-1 trays and the bins, taking
        // the largest size not above it: budget 6 with two trays and one bin gives 3, so size 2
        // among 1, 2 and 4. When every size is above the limit the smallest is taken. With several
        // sizes and no configuration, tray list or bin list there is no choice, while a single
        // size is returned regardless.
        NodeList* chosen = chooseSizeList(printer, get_full_gui_node(printer), 0);
        if (c.chosen == 0) {
            EXPECT_EQ(chosen, nullptr);
        } else {
            ASSERT_NE(chosen, nullptr);
            const PicturePiece* p = static_cast<PicturePiece*>(find_named_data(chosen, "KEY"));
            EXPECT_EQ(std::string(p->picture), "p" + std::to_string(c.chosen));
        }
        // The description defines no size list for GUI item 1, so asking for it gives null.
        EXPECT_EQ(chooseSizeList(printer, get_full_gui_node(printer), 1), nullptr);
        free_printer_node(printer);
    }
    // None of the choices may show a message.
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
}

// Pieces in a picture-item list, built from their words.
struct Items {
    // Every piece added is kept here so the destructor can free it before freeing the list.
    std::vector<NodePtr*> owned;
    NodeList* list = create_node_list(10);
    NodePtr* add(const char* key, const char* size, const char* x, const char* y)
    {
        NodePtr* p = piece(key, size, x, y);
        owned.push_back(p);
        append_node_list(list, p);
        return p;
    }
    ~Items()
    {
        for (NodePtr* p : owned)
            freePiece(p);
        free_node_list(list);
    }
};

TEST_F(PicturePlaceTest, WorkedPlacementExample)
{
    struct Case {
        const char* what;
        bool duplex;
        bool base;
        // Expected y of the two trays and then the two bins.
        int t1, t2, o1, o2;
    } cases[] = {
        {"base, two trays, two bins", false, true, 295, 345, 64, 36},
        {"with a duplex unit (height 20, overlap 3)", true, true, 315, 365, 64, 36},
        {"without a base piece stacking starts from 0", false, false, -5, 45, -36, -64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Items items;
        // The base sits at y 100 with height 200, so its bottom is at 300; the duplex unit's
        // 'c+f3' puts it at 300 − 3 = 297.
        if (c.base)
            items.add("BASE_PRINTER", "1h200", "10", "100");
        if (c.duplex)
            items.add("DUPLEX", "1h20", "10", "c+f3");
        // The expected values put T1 5 above the base's bottom (295), 20 lower with the duplex
        // unit of height 20 (315), and at −5 without a base; T2 then lies T1's height of 50 below
        // T1 in every case.
        NodePtr* t1 = items.add("T1F0C500", "1h50", "10", "c+f5");
        NodePtr* t2 = items.add("T2F0C500", "1h60", "10o4", "c+f5");
        // Bins stack upwards: each rises by its own height above the previous piece and comes back
        // down by its f number, 100 − 40 + 4 = 64 and 64 − 30 + 2 = 36, or from 0 to −36 and −64
        // without the base.
        NodePtr* o1 = items.add("O1C250", "1h40", "20", "c-f4");
        NodePtr* o2 = items.add("O2C250", "1h30", "20", "c-f2");
        EXPECT_EQ(pieceY(t1, items.list), c.t1);
        EXPECT_EQ(pieceY(t2, items.list), c.t2);
        EXPECT_EQ(pieceY(o1, items.list), c.o1);
        EXPECT_EQ(pieceY(o2, items.list), c.o2);
        EXPECT_EQ(pieceX(t1), 10);
        // The 'o4' in T2's x word adds 4 to 10.
        EXPECT_EQ(pieceX(t2), 14);
        if (c.duplex)
            EXPECT_EQ(pieceY(find_named_node(items.list, "DUPLEX"), items.list), 297);
    }
}

TEST_F(PicturePlaceTest, StackedPiecesFindTheRightKeys)
{
    Items items;
    items.add("BASE_PRINTER", "1h200", "0", "100");
    // The combined O key and a tenth bin come before the first bin: neither
    // stands for bin 1.
    NodePtr* combined = items.add("O1000500", "1h99", "0", "c-");
    items.add("O10C100", "1h77", "0", "c-f0");
    items.add("O1C1000", "1h40", "0", "c-f4");
    NodePtr* o2 = items.add("O2C500", "1h30", "0", "c-f2");
    items.add("T12F0C500", "1h70", "0", "c+f0");
    items.add("T1F0C500", "1h50", "0", "c+f5");
    NodePtr* t2 = items.add("T2F0C500", "1h60", "0", "c+f5");
    // A status piece at tray 2, found by its capacity key.
    NodePtr* alert = items.add("EA6L1IIT2C1#500", "1h60", "0", "c+f5o1");
    NodePtr* huge = items.add("O4294967296C1", "1h1", "0", "c-");
    // O2 stacks on O1C1000, which sits on the base at 100 − 40 + 4 = 64, giving 64 − 30 + 2 = 36;
    // T2 stacks on T1 as in the worked example, and the alert takes T2's 345 plus its o1 offset.
    EXPECT_EQ(pieceY(o2, items.list), 36);
    EXPECT_EQ(pieceY(t2, items.list), 345);
    EXPECT_EQ(pieceY(alert, items.list), 346);
    EXPECT_EQ(pieceY(combined, items.list), 100);  // names no bin: on the base
    // The combined key has digits running on after the bin number, so it names place 0; a number
    // too large for a place is capped at MAX_STACKED_PLACE.
    EXPECT_EQ(stacked_place("O1000500", 'O'), 0);
    EXPECT_EQ(stacked_place("O4294967296C1", 'O'), MAX_STACKED_PLACE);
    EXPECT_EQ(pieceY(huge, items.list), -41);  // bounded: bins 1, 2 and 10 found
    struct Case {
        const char* key;
        char letter;
        int k;
        bool matches;
    } matches[] = {
        {"O1C500", 'O', 1, true},   {"O10C500", 'O', 1, false}, {"O1000", 'O', 1, false},
        {"O1", 'O', 1, false},      {"T1F0C500", 'T', 1, true}, {"T12F0C500", 'T', 1, false},
        {"TENV1", 'T', 1, false},   {"MT1F0C100", 'T', 1, false}, {"T01F0C5", 'T', 1, false},
    };
    // A key matches only when the letter is its first character, exactly the decimal k follows
    // without a leading zero, and a non-digit character comes after the number.
    for (const auto& m : matches)
        EXPECT_EQ(stacked_key_matches(m.key, m.letter, m.k), m.matches) << m.key << " " << m.k;
}

TEST_F(PicturePlaceTest, LayersOrderThePiecesAndKeepEqualLayersInOrder)
{
    Items items;
    items.add("a", "1o2", "0", "0");
    items.add("b", "1o0", "0", "0");
    items.add("c", "1o1", "0", "0");
    items.add("d", "1o0", "0", "0");
    items.add("e", "1o2", "0", "0");
    // Layers come from the 'o' number of the size word; the expected order is ascending, with
    // equal layers keeping their insertion order, so the sort must be stable.
    sortPiecesByLayer(items.list);
    EXPECT_EQ(namesOf(items.list), (Keys{"b", "d", "c", "a", "e"}));
}

TEST_F(PicturePlaceTest, ComposingThePictureItems)
{
    // Two sizes: 2 for few trays and bins (budget 4), 1 otherwise; SIDEVIEW
    // only in size 1.
    writeDef("laser",
             {"10 10 0 0 0 1 0", "0 0 10 10 NO 0 0 10 10 9 2 4 0 0 0 0 0 0 * f",
              "BASE_PRINTER 2h100o0 0 50 base_l 1h70o0 0 40 base_s",
              "SIDEVIEW 1h90o0 0 30 side_s 3 0 0 unused",
              "DUPLEX 2h20o1 0 c+ duplex_l 1h14o1 0 c+ duplex_s",
              "T1F0C500 2h30o1 0 c+f2 tray_l 1h20o1 0 c+f2 tray_s",
              "O1C250 2h20o1 0 c-f2 bin_l 1h14o1 0 c-f2 bin_s",
              "TENV0 2h1o0 0 0 noenv_l 1h1o0 0 0 noenv_s",
              "R39 2h24o3 10 10 jam_l 1h18o3 10 10 jam_s",
              "EA6L1IIT1C1#500 2h30o2 0 c+f2 alert_l 1h20o2 0 c+f2 alert_s",
              "IA8L1I3C2 2h5o4 0 0 info_l 1h5o4 0 0 info_s"});
    // With one kind-1 tray and one bin the limit is 4 − 2 = 2, so size 2 and its '_l' pictures are
    // chosen; the third case adds two trays, leaving no size within the limit, so the smallest,
    // size 1, is used with its '_s' pictures and its SIDEVIEW piece.
    ConfigSpec spec;
    spec.trays = {{1, 1, 2, 500}};
    spec.bins = {250};
    spec.duplex = true;
    // Shared by all cases; its entries are appended to each new printer's status lists.
    TestEntries entries;
    struct Case {
        const char* what;
        std::vector<Tray> extraTrays;
        const char* shownKey;  // null: nothing shown
        int shownFlag;
        Keys items;
        Keys pictures;
    } cases[] = {
        {"normal status: the configuration pieces by layer", {}, "R10", 0,
         {"BASE_PRINTER", "TENV0", "DUPLEX", "T1F0C500", "O1C250"},
         {"base_l", "noenv_l", "duplex_l", "tray_l", "bin_l"}},
        {"side-view status without a SIDEVIEW piece: configuration and status", {}, "R39", 1,
         {"BASE_PRINTER", "TENV0", "DUPLEX", "T1F0C500", "O1C250", "EA6L1IIT1C1#500", "R39",
          "IA8L1I3C2"},
         {}},
        {"side-view status with a SIDEVIEW piece: the side view and the status",
         {{1, 2, 2, 500}, {1, 3, 2, 500}}, "R39", 1,
         {"SIDEVIEW", "EA6L1IIT1C1#500", "R39", "IA8L1I3C2"},
         {"side_s", "alert_s", "jam_s", "info_s"}},
        {"no shown entry", {}, nullptr, 0,
         {"BASE_PRINTER", "TENV0", "DUPLEX", "T1F0C500", "O1C250"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigSpec s = spec;
        s.trays.insert(s.trays.end(), c.extraTrays.begin(), c.extraTrays.end());
        PrinterNode* printer = makePrinter(8, s);
        StatusNode* status = get_status_node(printer);
        if (c.shownKey) {
            // Only the shown flag 1 brings in status pieces: with flag 0 just the configuration
            // pieces appear, by layer.
            NodePtr* shown = entries.add(c.shownKey, c.shownFlag);
            append_node_list(status->primary, shown);
            status->shown = static_cast<StatusEntry*>(shown->data);
        }
        // Every case also has the primary entry EA6L1IIT1C1, whose capacity key EA6L1IIT1C1#500
        // names the alert piece, and the informational IA8L1I3C2.
        append_node_list(status->primary, entries.add("EA6L1IIT1C1", 1));
        append_node_list(status->informational, entries.add("IA8L1I3C2", 0));
        // When the chosen size has a SIDEVIEW piece it replaces all the configuration pieces, and
        // the status pieces follow by layer: alert 2, jam 3, information 4.
        composePictureItems(printer, 0);
        FullGuiNode* gui = get_full_gui_node(printer);
        EXPECT_EQ(namesOf(gui->pictures), c.items);
        if (!c.pictures.empty()) {
            Keys pictures;
            // last is the index of the final item, so the bound is inclusive.
            for (int i = 0; i <= gui->pictures->last; ++i)
                pictures.push_back(static_cast<PicturePiece*>(gui->pictures->items[i]->data)->picture);
            EXPECT_EQ(pictures, c.pictures);
        }
        free_printer_node(printer);
    }
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
}

TEST_F(PicturePlaceTest, ComposedPiecesArePlacedAgainstEachOther)
{
    writeDef("laser", {"10 10 0 0 0 1 0", "0 0 10 10 NO 0 0 10 10 4 1 9 0 0 0 0 0 0 * f",
                       "BASE_PRINTER 1h100 20 60 base", "DUPLEX 1h20o1 20 c+ duplex",
                       "T1F0C500 1h30o1 20 c+f2 tray", "T2F1C500 1h30o1 20 c+f2 tray_legal"});
    ConfigSpec spec;
    // Tray 2 (paper 7) becomes T2F1C500 and is listed before T1F0C500, following the spec's order
    // within layer 1; there are no bins.
    spec.trays = {{1, 2, 7, 500}, {1, 1, 2, 500}};
    spec.bins = {};
    spec.duplex = true;
    PrinterNode* printer = makePrinter(8, spec);
    composePictureItems(printer, 0);
    FullGuiNode* gui = get_full_gui_node(printer);
    ASSERT_EQ(namesOf(gui->pictures), (Keys{"BASE_PRINTER", "DUPLEX", "T2F1C500", "T1F0C500"}));
    std::vector<int> ys;
    for (int i = 0; i <= gui->pictures->last; ++i)
        ys.push_back(pieceY(gui->pictures->items[i], gui->pictures));
    // Base at 60, duplex at the base's bottom 160, T1 at 160 + 20 − 2 = 178 below the duplex unit,
    // and T2 T1's height of 30 below at 208.
    EXPECT_EQ(ys, (std::vector<int>{60, 160, 208, 178}));

    // Without a size list for GUI item 1 the items stay as they were.
    composePictureItems(printer, 1);
    // last 3 means the four items from the first composition remain.
    EXPECT_EQ(gui->pictures->last, 3);
    free_printer_node(printer);
}

}  // namespace
