// The help screen: help lines under the long header, paged with Forward and
// Backward, with its own keys and prompt; the page under it comes back.
#include "charui/charui.h"
#include "charui/keys.h"
#include "charui/pages.h"
#include "charui/paging.h"
#include "charui/layout.h"
#include "charui/printer_screen.h"
#include "charui/screen.h"
#include "engine/navigation.h"
#include "model/show_node.h"
#include "runtime/command_table.h"
#include "runtime/display.h"
#include "runtime/string_vector.h"

namespace {

// Sizes the item map to the line count (zero for null lines) and starts a fresh page window before
// drawing, so earlier paging does not carry over.
void drawHelpLines(StringVector* lines)
{
    newItemMap(lines ? int(lines->count) : 0);
    resetPageWindow();
    drawHeader("", true);
    drawHelpRows(lines);
    PageWindow& window = pageWindow();
    // The window's size is however many rows drawHelpRows reached: start 0 and end 18 gives 18.
    window.size = window.end - window.start;
    drawPageBottom(shownPageNode());
}

}  // namespace

void drawHelpRows(StringVector* lines)
{
    // Null lines count as zero rows.
    int count = lines ? int(lines->count) : 0;
    drawWindowRows(count, [lines](int i) {
        printLine(lines->items[i], LINE_PLAIN);
        newLine();
    });
}

void showHelpPage(StringVector* lines)
{
    // The caller page's mask, window and item map are saved here and put back once the prompt
    // returns.
    unsigned mask = actionMask();
    PageWindow window = pageWindow();
    ItemMap map = itemMap();
    setActionMask(HELP_ACTION_MASK);
    setOpenHelpLines(lines);
    drawHelpLines(lines);
    bool fullManager = RunningCommand().full_manager;
    if (fullManager)
        waitForPrinterChoice();
    else
        waitForChoice();
    setOpenHelpLines(nullptr);
    setActionMask(mask);
    pageWindow() = window;
    itemMap() = map;
    NodePtr* node = currentNode();
    // With no current node, the full manager returns to the printer screen.
    if (fullManager && node == nullptr)
        redrawPrinterScreen();
    else
        ShowNode(node);
}
