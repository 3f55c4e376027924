// The printer list of the full manager: printers in error first and marked,
// those with no status to show last, a printer's number opening its
// operator panel, the panel opened and closed, and the step that ends every
// printer prompt.
#include <cstdlib>
#include <string>
#include <vector>

#include "charui/charui.h"
#include "charui/keys.h"
#include "charui/message_area.h"
#include "charui/pages.h"
#include "charui/paging.h"
#include "charui/printer_line.h"
#include "charui/printer_screen.h"
#include "charui/prompt.h"
#include "charui/screen.h"
#include "charui/server_notice.h"
#include "charui/terminal.h"
#include "client/qvapi.h"
#include "engine/navigation.h"
#include "model/oppanel.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_records.h"
#include "model/printer_selection.h"
#include "model/server_watch.h"
#include "model/show_node.h"
#include "model/status.h"
#include "runtime/display.h"
#include "runtime/privilege.h"

namespace {

// The printer-index map: entry k holds the list index of the printer on
// line k of the list.
std::vector<int> lineIndex;
// The printer whose panel is open (0: none) and its type's definition.
uint32_t panelNumber = 0;
const OpPanelDef* openDefinition = nullptr;
unsigned draws = 0;

NodeList* shown()
{
    return shownPrinters();
}

PrinterNode* shownAt(int index)
{
    NodeList* list = shown();
    if (list == nullptr || index < 0 || index > list->last)
        return nullptr;
    return printer_of(list->items[index]);
}

// A printer is numbered when its panel can be opened: the panel feature,
// and a type that has a panel.
bool selectable(const PrinterNode* printer)
{
    return printer_offers_panel(printer);
}

bool inError(PrinterNode* printer)
{
    return printerLineGroup(get_status_node(printer)) == 0;
}

void writePrinterLine(PrinterNode* printer, bool marked, const std::string& text)
{
    std::string line = printerLineText(marked ? 'E' : ' ', selectable(printer),
                                       printer->number, text, screenWidth());
    if (marked)
        standoutOn();
    writeText(line, false);
    attributesOff();
    newLine();
}

// The line of the printer at the list index, written again (redraw).
void rewriteLine(int listIndex)
{
    PrinterNode* printer = shownAt(listIndex);
    if (printer == nullptr)
        return;
    char* text = printerLineText(printer);
    if (text == nullptr)
        return;
    writePrinterLine(printer, inError(printer), text);
    std::free(text);
}

void drawListBottom()
{
    NodePtr* node = placeholderNode();
    node->kind = PRINTERS;
    drawPageBottom(node);
    countPrinterScreenDraw();
}

// Keys of the printer list: Add printer for a privileged user only, since
// it changes the server's shared list; Refresh for everybody.
void enableListKeys()
{
    if (IsPrivileged()) {
        disableLockPanelKey();
        disableUnlockPanelKey();
        disableResetPrintServerKey();
        disableResetPrinterKey();
        enableRemovePrinterKey();
        enableAddPrinterKey();
    }
    enableRefreshPrinterKey();
}

void enablePanelKeys(const PrinterNode* printer)
{
    disableAddPrinterKey();
    disableRemovePrinterKey();
    disableRefreshPrinterKey();
    if (!IsPrivileged() || printer->info == nullptr)
        return;
    uint16_t features = printer->info->features;
    if (features & LOCK_PANEL) {
        enableLockPanelKey();
        enableUnlockPanelKey();
    }
    if (features & RESET_ADAPTER)
        enableResetPrintServerKey();
    if (features & RESET_PRINTER)
        enableResetPrinterKey();
}

void openPanelOf(PrinterNode* printer)
{
    PanelNode* panel = get_panel_node(printer);
    if (panel == nullptr) {
        NodePtr* node = create_panel_node(printer->info->model_class);
        if (node != nullptr && append_node_list(printer->children, node) != 0) {
            free_node_ptr(node, 0);
            node = nullptr;
        }
        panel = node ? static_cast<PanelNode*>(node->data) : nullptr;
    }
    // A panel kept from before the printer's model changed holds the old
    // type's sizes; the layout drawn must be the one they were made for.
    set_panel_type(panel, printer->info->model_class);
    openDefinition = get_oppanel_def(printer->info->model_class);
    panelNumber = printer->number;
    if (panel != nullptr) {
        // What the panel showed at an earlier opening is no longer current.
        // While the server is silent the registration waits for its answer
        // (the server watch makes it then for a panel on the screen).
        forget_panel_report(panel);
        if (!panel->registered && !serverIsSilent()) {
            panel->registered = 1;
            qv_register_panel(&printer->info->address, qvCallback, intptr_t(printer->number));
        }
        panel->open_on_screen = reinterpret_cast<void*>(1);
    }
    // The page shows "Please Wait..." until the first panel report.
    showPanelPage();
}

}  // namespace

unsigned printerScreenDraws()
{
    return draws;
}

void countPrinterScreenDraw()
{
    ++draws;
}

PrinterNode* panelPrinter()
{
    if (panelNumber == 0)
        return nullptr;
    return find_printer_by_number(panelNumber, shown());
}

bool panelOpen()
{
    return panelNumber != 0;
}

const OpPanelDef* panelDefinition()
{
    return openDefinition;
}

bool formatPrinterLine(PrinterNode* printer, int listIndex, bool marked)
{
    char* text = printerLineText(printer);
    if (text == nullptr)
        return false;
    if (selectable(printer)) {
        itemMap().setNumber(listIndex, int(printer->number));
        enableNumberedItemKey();
    }
    int position = int(lineIndex.size());
    lineIndex.push_back(listIndex);
    PageWindow& window = pageWindow();
    if (window.end == 0) {
        if (rowFits())
            writePrinterLine(printer, marked, text);
        else
            window.end = position;
    }
    std::free(text);
    return true;
}

void showPrinterListPage(NodeList* printers)
{
    if (panelOpen() || openHelpLines() != nullptr || currentNode() != nullptr)
        return;
    int count = printers ? printers->last + 1 : 0;
    BodyReserve area(messageAreaHeight());
    newItemMap(count);
    lineIndex.clear();
    resetPageWindow();
    disableNumberedItemKey();
    disableCancelKey();
    drawHeader("", false, serverNotice());
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < count; ++i) {
            PrinterNode* printer = printer_of(printers->items[i]);
            if (printer != nullptr && printerLineGroup(get_status_node(printer)) == pass)
                formatPrinterLine(printer, i, pass == 0);
        }
    PageWindow& window = pageWindow();
    if (window.end == 0) {
        window.end = int(lineIndex.size());
        fillToBottom();
    }
    drawMessageArea();
    window.size = window.end - window.start;
    drawListBottom();
    setPrinterListDrawn(1);
}

void redrawPrinterList()
{
    BodyReserve area(messageAreaHeight());
    drawHeader("", false, serverNotice());
    PageWindow& window = pageWindow();
    for (int k = window.start; k < window.end && k < int(lineIndex.size()) && rowFits(); ++k)
        rewriteLine(lineIndex[size_t(k)]);
    fillToBottom();
    drawMessageArea();
    drawListBottom();
}

void redrawPrinterScreen()
{
    if (openHelpLines() != nullptr || currentNode() != nullptr)
        return;
    if (panelOpen())
        showPanelPage();
    else
        redrawPrinterList();
}

void relayoutPrinterScreen()
{
    if (openHelpLines() != nullptr || currentNode() != nullptr)
        return;
    if (panelOpen())
        showPanelPage();
    else
        showPrinterListPage(shown());
}

void openPrinterPanel()
{
    // The printer is found again by the number typed: a server update
    // between drawing the list and the key never opens another printer.
    PrinterNode* printer = find_printer_by_number(selectedPrinterNumber(), shown());
    if (!selectable(printer)) {
        ringBell();
        return;
    }
    enablePanelKeys(printer);
    openPanelOf(printer);
}

void closePrinterPanel()
{
    if (PrinterNode* printer = panelPrinter()) {
        PanelNode* panel = get_panel_node(printer);
        if (panel != nullptr) {
            if (panel->registered) {
                panel->registered = 0;
                qv_unregister_panel(&printer->info->address, qvCallback,
                                    intptr_t(printer->number));
            }
            panel->open_on_screen = nullptr;
        }
    }
    panelNumber = 0;
    openDefinition = nullptr;
    static NodePtr* printersNode = create_node_ptr(PRINTERS, nullptr, "PRINTERS");
    if (printersNode != nullptr) {
        printersNode->data = shown();
        ShowNode(printersNode);
    }
}

void selectPrinterChoice()
{
    int selected = selectedIndex();
    if (selected == -1) {
        enableListKeys();
        closePrinterPanel();
        return;
    }
    if (!panelOpen()) {
        openPrinterPanel();
    } else if (PrinterNode* printer = panelPrinter()) {
        int code = panelKeyCode(selected);
        if (code >= 0)
            pressPanelButton(printer, code);
    }
    setSelectedIndex(-1);
}
