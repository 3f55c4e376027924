// With the no-cache switch every request reads fullgui.def again, nothing is
// kept in the printer-type table, and the reader, the size choice and the
// lookups write their developer traces.
#include <string>
#include <vector>

#include "model/fullgui_def.h"
#include "model/gengui.h"
#include "model/picture_place.h"
#include "model/status.h"
#include "runtime/startup_state.h"
#include "tests/unit/fullgui/fixture.h"
#include "tests/unit/model/support.h"

namespace {

struct NoCache : FullGuiFixture {
    void SetUp() override
    {
        // The no-cache switch is set before the fixture's own setup runs.
        SetNoCache();
        FullGuiFixture::SetUp();
    }
};

// One GUI item announcing two picture lines of one group each: a size 1 base picture, and a piece
// keyed O1C250 whose y word is "c-f2".
const std::vector<std::string> DEF = {
    "10 10 0 0 0 1 0", "0 0 10 10 NO 0 0 10 10 2 1 9 0 0 0 0 0 0 * f",
    "BASE_PRINTER 1h100 0 0 base", "O1C250 1h10 0 c-f2 bin"};

TEST_F(NoCache, EveryRequestReadsTheFileAgain)
{
    writeDef("laser", DEF);
    FullGuiDef* first = getFullGuiDef(8);
    ASSERT_NE(first, nullptr);
    PrinterTypeTable* types = get_printer_types();
    // The type's table row keeps no definition.
    EXPECT_EQ(types->rows[find_printer_type(types, 8)].picture_def, nullptr);
    std::vector<std::string> changed = DEF;
    changed[0] = "20 30 0 0 0 1 0";
    writeDef("laser", changed);
    FullGuiDef* second = getFullGuiDef(8);
    ASSERT_NE(second, nullptr);
    // The second request gives a new object read from the changed header, while the first object
    // is not freed.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->board_width, 30);
    EXPECT_EQ(first->board_width, 10);  // still valid for items that refer to it
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
}

TEST_F(NoCache, ACorruptFileIsTracedBeforeItsMessage)
{
    std::vector<std::string> corrupt = DEF;
    // The second picture line is cut down to its key, so its single announced group is missing.
    corrupt[3] = "O1C250";
    writeDef("laser", corrupt);
    std::string out = captureStdout([] { EXPECT_EQ(getFullGuiDef(8), nullptr); });
    // The trace starts with "File ", names the line with "; line ", and ends with " gui pic", and
    // the single message still follows.
    EXPECT_EQ(out.rfind("File ", 0), 0u) << out;
    EXPECT_NE(out.find("; line "), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 9), " gui pic\n") << out;
    EXPECT_EQ(shownMessages().size(), 1u);
}

TEST_F(NoCache, PlacementWritesItsTraces)
{
    writeDef("laser", DEF);
    ConfigSpec spec;
    // One bin of capacity 250 and no trays.
    spec.bins = {250};
    PrinterNode* printer = makePrinter(8, spec);
    std::string out = captureStdout([&] {
        composePictureItems(printer, 0);
        NodeList* items = get_full_gui_node(printer)->pictures;
        // The second placed piece gets y -8, the value shown by the second "Y calc" trace.
        EXPECT_EQ(pieceY(items->items[1], items), -8);
    });
    // The traces cover the single size list, each key lookup found or not (TENV0 is not defined in
    // the file), the chosen picture key and both y steps.
    for (const char* line : {"Only One Possible Size: 1\n", "  Key BASE_PRINTER Found\n",
                             "  Key TENV0 Not Found\n", "  Key O1C250 Found\n",
                             "Picture key O1C250\n", "Y calc 1: 0\n", "Y calc 2: -8\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    free_printer_node(printer);
}

}  // namespace
