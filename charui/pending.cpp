// The character front end's pages, input loops and operator panel are not
// built yet: each says so and ends the program. The action keys hold no
// state yet. Weak, so that the front end's own files replace them.
#include "charui/pending.h"

#include <cstdio>
#include <string>

#include "engine/pending.h"
#include "runtime/display.h"

#define SEAM __attribute__((weak))

namespace {
// The page being drawn, named for the message.
[[noreturn]] void page(const char* what)
{
    std::string text = std::string(what) +
                       (GetDisplayMode() == DISPLAY_SCREEN ? " (full screen)" : " (line mode)");
    NotBuiltYet(text.c_str());
}
}  // namespace

SEAM void showMenuPage(MenuNode*) { page("the character menu page"); }
SEAM void showHelpPage(StringVector*) { page("the character help page"); }
SEAM void showListPage(ListNode*) { page("the character list page"); }
SEAM void showStringPage(StringNode*) { page("the character text field page"); }
SEAM void showNumberPage(NumberNode*) { page("the character number field page"); }
SEAM void showMessagePage(MessageNode*) { page("the character message page"); }
SEAM void showTextPage(TextRow*) { page("the character text page"); }
SEAM void showPanelPage() { page("the character operator panel"); }
SEAM void showPrinterListPage(NodeList*) { page("the character printer list"); }
SEAM void showOutputPage(NodePtr*) { page("the character command output page"); }

SEAM void enableCancelKey() {}
SEAM void disableCancelKey() {}
SEAM void enableAcceptKey() {}
SEAM void disableAcceptKey() {}
SEAM void enableDoneKey() {}
SEAM void disableDoneKey() {}
SEAM void enableApplyKey() {}
SEAM void disableApplyKey() {}
SEAM void enableAddPrinterKey() {}
SEAM void disableAddPrinterKey() {}
SEAM void enableRemovePrinterKey() {}
SEAM void enableRefreshPrinterKey() {}

SEAM void waitForChoice() { page("the character choice input"); }
SEAM void waitForPrinterChoice() { page("the character printer-list input"); }
SEAM void openPrinterPanel() { page("the character operator panel"); }
SEAM void closePrinterPanel() { page("the character operator panel"); }
