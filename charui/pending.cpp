// The character front end's pages, input loops and operator panel are not
// built yet: each says so and ends the program. The action keys hold no
// state yet. The front end's own files replace these definitions here.
#include "charui/pending.h"

#include <cstdio>
#include <string>

#include "engine/pending.h"
#include "runtime/display.h"

namespace {
// The page being drawn, named for the message.
[[noreturn]] void page(const char* what)
{
    std::string text = std::string(what) +
                       (GetDisplayMode() == DISPLAY_SCREEN ? " (full screen)" : " (line mode)");
    NotBuiltYet(text.c_str());
}
}  // namespace

void showMenuPage(MenuNode*) { page("the character menu page"); }
void showHelpPage(StringVector*) { page("the character help page"); }
void showListPage(ListNode*) { page("the character list page"); }
void showStringPage(StringNode*) { page("the character text field page"); }
void showNumberPage(NumberNode*) { page("the character number field page"); }
void showMessagePage(MessageNode*) { page("the character message page"); }
void showTextPage(TextRow*) { page("the character text page"); }
void showPanelPage() { page("the character operator panel"); }
void showPrinterListPage(NodeList*) { page("the character printer list"); }
void showOutputPage(NodePtr*) { page("the character command output page"); }

void enableCancelKey() {}
void disableCancelKey() {}
void enableAcceptKey() {}
void disableAcceptKey() {}
void enableDoneKey() {}
void disableDoneKey() {}
void enableApplyKey() {}
void disableApplyKey() {}
void enableAddPrinterKey() {}
void disableAddPrinterKey() {}
void enableRemovePrinterKey() {}
void enableRefreshPrinterKey() {}

void waitForChoice() { page("the character choice input"); }
void waitForPrinterChoice() { page("the character printer-list input"); }
void openPrinterPanel() { page("the character operator panel"); }
void closePrinterPanel() { page("the character operator panel"); }
