// The display-mode layer's page actions: each reaches its own entry of the
// table of the display mode in force, and nothing where a mode has none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/display.h"

namespace {

// Which front end's entry ran, in order; it is cleared before each action is called.
std::vector<std::string> calls;

// One plain function per front end, with no captures, so it fits a FrontEndOps entry and records
// the front end it was stored for.
template <int Front>
void record()
{
    calls.push_back(Front == FRONT_END_X ? "X" : Front == FRONT_END_CHAR ? "char" : "stderr");
}

// Pairs a public page action with the pointer to the FrontEndOps member it must reach.
struct Action {
    const char* name;
    void (*operation)();
    void (*FrontEndOps::*entry)();
};

const Action kActions[] = {
    {"ShowAcceptAction", ShowAcceptAction, &FrontEndOps::show_accept},
    {"HideAcceptAction", HideAcceptAction, &FrontEndOps::hide_accept},
    {"ShowCancelAction", ShowCancelAction, &FrontEndOps::show_cancel},
    {"HideCancelAction", HideCancelAction, &FrontEndOps::hide_cancel},
    {"ShowDoneAction", ShowDoneAction, &FrontEndOps::show_done},
    {"HideDoneAction", HideDoneAction, &FrontEndOps::hide_done},
    {"ShowApplyAction", ShowApplyAction, &FrontEndOps::show_apply},
    {"HideApplyAction", HideApplyAction, &FrontEndOps::hide_apply},
    {"ShowPagingActions", ShowPagingActions, &FrontEndOps::show_paging},
    {"HidePagingActions", HidePagingActions, &FrontEndOps::hide_paging},
    {"DisableAcceptAction", DisableAcceptAction, &FrontEndOps::disable_accept},
    {"EnableAcceptAction", EnableAcceptAction, &FrontEndOps::enable_accept},
    {"EnableAddPrinterKey", EnableAddPrinterKey, &FrontEndOps::enable_add_printer},
    {"DisableAddPrinterKey", DisableAddPrinterKey, &FrontEndOps::disable_add_printer},
    {"EnableRemovePrinterKey", EnableRemovePrinterKey, &FrontEndOps::enable_remove_printer},
    {"EnableRefreshPrinterKey", EnableRefreshPrinterKey, &FrontEndOps::enable_refresh_printer},
};

TEST(DisplayOps, PageActionsReachTheirEntryOfTheModesTable)
{
    // X reaches the X table, screen and line both reach the character table, and stderr reaches
    // its own. None and silent reach nothing.
    struct Mode {
        int mode;
        std::vector<std::string> want;
    } modes[] = {
        {DISPLAY_X, {"X"}},         {DISPLAY_NONE, {}},
        {DISPLAY_SCREEN, {"char"}}, {DISPLAY_LINE, {"char"}},
        {DISPLAY_STDERR, {"stderr"}}, {DISPLAY_SILENT, {}},
    };
    // The mode and the three installed tables are saved, then restored at the end so later tests
    // see the originals.
    int was = GetDisplayMode();
    const FrontEndOps* saved[FRONT_END_COUNT];
    for (int f = 0; f < FRONT_END_COUNT; ++f)
        saved[f] = GetFrontEnd(FrontEnd(f));
    for (const Action& a : kActions) {
        // Tables that have this action's entry alone.
        FrontEndOps x = {}, character = {}, errors = {};
        x.*a.entry = record<FRONT_END_X>;
        character.*a.entry = record<FRONT_END_CHAR>;
        errors.*a.entry = record<FRONT_END_STDERR>;
        SetFrontEnd(FRONT_END_X, &x);
        SetFrontEnd(FRONT_END_CHAR, &character);
        SetFrontEnd(FRONT_END_STDERR, &errors);
        for (const Mode& m : modes) {
            SetDisplayMode(m.mode);
            for (const Action& b : kActions) {
                calls.clear();
                b.operation();
                // Only b == a may record a call. For example, with show_accept filled in,
                // ShowCancelAction in DISPLAY_X must record nothing, which shows that no action
                // reaches another's entry.
                EXPECT_EQ(calls, &b == &a ? m.want : std::vector<std::string>{})
                    << b.name << " in mode " << m.mode << " with " << a.name << "'s entry";
            }
        }
    }
    for (int f = 0; f < FRONT_END_COUNT; ++f)
        SetFrontEnd(FrontEnd(f), saved[f]);
    SetDisplayMode(was);
}

}  // namespace
