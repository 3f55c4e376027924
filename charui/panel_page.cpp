// The operator panel page: the printer's host name, the panel's character
// grid with the screens' text, the lights and the numbered keys, and the
// keys of the page (Cancel returns to the printer list).
#include <string>
#include <vector>

#include "charui/charui.h"
#include "charui/keys.h"
#include "charui/layout.h"
#include "charui/message_area.h"
#include "charui/pages.h"
#include "charui/panel_fill.h"
#include "charui/paging.h"
#include "charui/printer_screen.h"
#include "charui/prompt.h"
#include "charui/screen.h"
#include "charui/server_notice.h"
#include "engine/navigation.h"
#include "model/oppanel.h"
#include "model/printer_records.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"

namespace {

// Entry k: the code of the key numbered k.
std::vector<int> keyMap(1, 0);

void writePanelGrid(const PanelGrid& grid)
{
    PanelGridLayout layout = panelGridLayout(grid.columns(), screenWidth());
    std::string indent(size_t(layout.indent), ' ');
    std::string border = "+" + std::string(size_t(layout.written), '-') + "+";
    setVideoAttribute(VIDEO_PLAIN);
    writeText(indent + border, false);
    newLine();
    for (int y = 0; y < grid.rows(); ++y) {
        writeText(indent + "|", false);
        for (const PanelCell& cell : writtenPanelRow(grid, y, layout)) {
            setVideoAttribute(cell.attribute == 0 ? VIDEO_PLAIN : cell.attribute);
            writeText(panelCellText(cell.character), false);
        }
        setVideoAttribute(VIDEO_PLAIN);
        writeText("|", false);
        newLine();
    }
    writeText(indent + border, false);
    newLine();
}

// A printer type without a panel definition: one line says so.
void noPanelLine()
{
    char* text = NLSFormat(msg::QVbuildOpPanel);
    printLine(text ? text : "", LINE_CENTRED);
    NLSFree(text);
}

}  // namespace

int panelKeyCode(int k)
{
    if (k < 1 || k >= int(keyMap.size()))
        return -1;
    return keyMap[size_t(k)];
}

void drawPanelGrid(PrinterNode* printer)
{
    PanelNode* panel = get_panel_node(printer);
    const OpPanelDef* definition = panelDefinition();
    keyMap.assign(1, 0);
    if (panel == nullptr || definition == nullptr) {
        newItemMap(0);
        resetPageWindow();
        disableNumberedItemKey();
        noPanelLine();
        return;
    }
    panel->dirty = 0;
    PanelGrid grid(definition->grid_rows, definition->grid_columns);
    keyMap = fillPanelGrid(grid, definition, panel->text, panel->attributes);
    int keys = int(keyMap.size()) - 1;
    newItemMap(keys);
    for (int k = 0; k < keys; ++k)
        itemMap().setNumber(k, k + 1);
    pageWindow() = PageWindow{0, keys, keys};
    if (keys > 0)
        enableNumberedItemKey();
    else
        disableNumberedItemKey();
    writePanelGrid(grid);
}

void showPanelPage()
{
    if (openHelpLines() != nullptr || currentNode() != nullptr)
        return;
    PrinterNode* printer = panelPrinter();
    if (printer == nullptr) {
        // The printer went from the list while its panel was open.
        if (panelOpen()) {
            setSelectedIndex(-1);
            selectPrinterChoice();
        }
        return;
    }
    const OpPanelDef* definition = panelDefinition();
    int rows = definition ? definition->grid_rows : 1;
    int free = screenHeight() - rows - 6;
    ShownForm host = get_printer_host(printer).terminal();
    // The line under the title says when the server no longer answers.
    const char* notice = serverNotice();
    if (free > 5) {
        drawHeader(host.c_str(), free > 9, notice);
        if (free > 9)
            printNoticeLine(notice);
    } else {
        clearScreen();
        printLine(host.c_str(), LINE_BRACKETED);
        printNoticeLine(notice);
    }
    BodyReserve area(messageAreaHeight());
    drawPanelGrid(printer);
    fillToBottom();
    drawMessageArea();
    enableCancelKey();
    NodePtr* node = placeholderNode();
    node->kind = PANEL;
    drawPageBottom(node);
    countPrinterScreenDraw();
}
