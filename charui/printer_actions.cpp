// The printer actions of the character printer list and panel page: lock
// and unlock the open panel, reset its print server or printer after a
// question, and the dialogues that add, remove and refresh printers.
#include <cstdlib>
#include <string>
#include <vector>

#include "charui/charui.h"
#include "charui/keys.h"
#include "charui/pages.h"
#include "charui/paging.h"
#include "charui/printer_screen.h"
#include "charui/terminal.h"
#include "client/qvapi.h"
#include "engine/navigation.h"
#include "model/nodes.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_records.h"
#include "model/read_nodes.h"
#include "model/show_node.h"
#include "runtime/display.h"
#include "runtime/install_paths.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/privilege.h"

namespace {

// Asks the question (Yes or No) on a page of its own; the page under it
// keeps its keys, window and numbers. Called from the raw prompt.
bool confirmed(const char* text)
{
    NodePtr* question = create_message_node("RA", MESSAGE_QUESTION, text, nullptr);
    if (question == nullptr)
        return false;
    unsigned mask = actionMask();
    PageWindow window = pageWindow();
    ItemMap map = itemMap();
    restoreTerminalMode();
    pushNode(question);
    ShowNode(question);
    SetNodeStatus(0);
    waitForChoice();
    bool yes = GetNodeStatus() == 1;
    popNode();
    setActionMask(mask);
    pageWindow() = window;
    itemMap() = map;
    setRawMode();
    return yes;
}

void resetAfterQuestion(int action, PrinterNode* printer)
{
    ShownChar port(get_port_char(&printer->info->address));
    ShownForm label = get_printer_label(printer).terminal();
    char* text = action == ACTION_RESET_PRINT_SERVER
                     ? NLSFormat(msg::QVResetTheAdapter, label)
                     : NLSFormat(msg::QVResetThePrinter, label, port);
    bool yes = confirmed(text ? text : "");
    NLSFree(text);
    // The printer is looked up again: it may have gone while the question
    // waited.
    uint32_t number = printer->number;
    printer = panelPrinter();
    if (!yes || printer == nullptr || printer->number != number)
        return;
    if (action == ACTION_RESET_PRINT_SERVER)
        qv_reset_adapter(&printer->info->address, resetAdapterCallback, intptr_t(number));
    else
        qv_reset_printer(&printer->info->address, resetPrinterCallback, intptr_t(number));
}

// The selection list of Remove Printer and Refresh Printer over all the
// printers the server knows, or a row saying there are none.
NodePtr* showPrinterSelectList(int action)
{
    NodeList* all = allPrinters();
    std::vector<PrinterNode*> printers;
    for (int i = 0; all && i <= all->last; ++i) {
        PrinterNode* printer = printer_of(all->items[i]);
        if (printer != nullptr && printer->info != nullptr)
            printers.push_back(printer);
    }
    if (printers.empty()) {
        TextRow* row = create_text_row(NLSString(msg::GENNoPrintersAddedYet).c_str(), "", nullptr);
        NodePtr* node = row ? create_node_ptr(TEXT_ROW, row, "REFRESH_OR_REMOVE") : nullptr;
        if (node == nullptr)
            free_text_row(row);
        return node;
    }
    bool remove = action == ACTION_REMOVE_PRINTER;
    std::string title =
        NLSString(remove ? msg::QVSelectPrinterRemove : msg::QVSelectPrinterRefresh);
    ListNode* list = create_list_node(title.c_str(), title.c_str(), remove ? "REMOVE" : "REFRESH",
                                      remove ? "Help_Char_Remove" : "Help_Char_Refresh", 0,
                                      int(printers.size()));
    if (list == nullptr)
        return nullptr;
    for (size_t i = 0; i < printers.size(); ++i) {
        PrinterNode* printer = printers[i];
        // Names as the printer list writes them.
        char* label = NLSFormat(msg::GENPortAndPrinter,
                                ShownChar(get_port_char(&printer->info->address)),
                                get_printer_label(printer).terminal());
        set_list_item(list, int(i), label ? label : "",
                      get_printer_model(printer).terminal().c_str(),
                      std::to_string(printer->number).c_str(), "", "remove_or_refresh()");
        NLSFree(label);
    }
    NodePtr* node = create_node_ptr(SCLIST, list, "RR");
    if (node == nullptr)
        free_list_node(list);
    return node;
}

// The device definition database that holds the Add printer form.
bool definitionsLoaded()
{
    if (hasDeviceDefinitionRoot())
        return true;
    std::string path = InstalledPath("/etc/ddd/bin", "redhat5.b");
    NodePtr* tree = read_node_file(path.c_str());
    if (tree == nullptr) {
        NLSShow(msg::GENBadDdd, MESSAGE_ERROR, "BD", nullptr, path.c_str());
        return false;
    }
    setDeviceDefinitionRoot(tree);
    return true;
}

// Add, remove or refresh a printer: the dialogue's pages run on the printer
// prompt until its next-function ends the printer-action loop (or the user
// went back past its first page).
void showAddPrinterMenu(int action)
{
    if (action == ACTION_ADD_PRINTER && !IsPrivileged())
        return;
    if (!definitionsLoaded())
        return;
    NodePtr* first = action == ACTION_ADD_PRINTER
                         ? findChildCopy(deviceDefinitionRoot(), "add_printer_menu")
                         : showPrinterSelectList(action);
    if (first == nullptr)
        return;
    pushNode(first);
    ShowNode(currentNode());
    if (keepPendingTop()) {
        ShowNode(currentNode());
        setKeepPendingTop(0);
    }
    setPrinterActionLoop(1);
    while (printerActionLoop() && currentNode() != nullptr) {
        waitForPrinterChoice();
        if (GetNodeStatus() == 1)
            doNext();
        else
            goBack();
    }
    setPrinterActionLoop(0);
    setKeepPendingTop(0);
}

}  // namespace

void runPrinterAction(int action)
{
    PrinterNode* printer = panelPrinter();
    switch (action) {
    case ACTION_LOCK_PANEL:
        if (printer != nullptr)
            qv_lock_panel(&printer->info->address, lockPanelCallback, intptr_t(printer->number));
        break;
    case ACTION_UNLOCK_PANEL:
        if (printer != nullptr)
            qv_unlock_panel(&printer->info->address, lockPanelCallback,
                            intptr_t(printer->number));
        break;
    case ACTION_RESET_PRINT_SERVER:
    case ACTION_RESET_PRINTER:
        if (printer != nullptr)
            resetAfterQuestion(action, printer);
        break;
    case ACTION_ADD_PRINTER:
    case ACTION_REMOVE_PRINTER:
    case ACTION_REFRESH_PRINTER:
        showAddPrinterMenu(action);
        break;
    default:
        break;
    }
}
