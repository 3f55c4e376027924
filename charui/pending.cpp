// The printer list screen, the operator panel in characters and the printer
// dialogues are not built yet: each says so and ends the program.
#include "charui/pending.h"

#include <cstdio>
#include <string>

#include "runtime/display.h"
#include "runtime/program_exit.h"

namespace {
// The page being drawn, named for the message.
[[noreturn]] void page(const char* what)
{
    std::fflush(stdout);
    std::string text = std::string(what) +
                       (GetDisplayMode() == DISPLAY_SCREEN ? " (full screen)" : " (line mode)");
    NotBuiltYet(text.c_str());
}
}  // namespace

void showPanelPage() { page("the character operator panel"); }
void showPrinterListPage(NodeList*) { page("the character printer list"); }
void waitForPrinterChoice() { page("the character printer-list input"); }
void openPrinterPanel() { page("the character operator panel"); }
void closePrinterPanel() { page("the character operator panel"); }

void redrawPrinterScreen() { page("the character printer list"); }
void runPrinterAction(int) { page("the character printer actions"); }
