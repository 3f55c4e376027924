// The next-functions of the printers and print servers that the management
// server knows: the lists to choose from, the settings areas of the chosen
// one and the changes to them (with the reset of the print server they may
// need), adding a printer by host and port, removing and refreshing one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/tags.h"
#include "engine/navigation.h"
#include "engine/next_functions.h"
#include "engine/print_servers.h"
#include "engine/server_types.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_load.h"
#include "model/printer_records.h"
#include "client/server_wait.h"
#include "model/settings_menu.h"
#include "model/tag_values.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"

namespace {

// The printer or print server chosen on the "adapter_list" page of the
// page stack, or null.
PrinterNode* chosenPrinter()
{
    // Walks the page stack down from the current index to the nearest page named "adapter_list";
    // pushList gives that name to both the printer list and the adapter list, so either one is
    // found. The chosen item's value is the printer's number in decimal.
    NodePtr* stack = pathStack();
    auto* menu = stack ? static_cast<MenuNode*>(stack->data) : nullptr;
    // Pages above the current index are never looked at, and an index outside the menu's items
    // ends the loop with null.
    for (int i = pathIndex(); menu && i >= 0 && i < menu->no_of_items; --i) {
        NodePtr& page = menu->items[i];
        if (page.kind != SCLIST || !page.data || !page.name ||
            std::strcmp(page.name, "adapter_list") != 0)
            continue;
        auto* list = static_cast<ListNode*>(page.data);
        // An out-of-range selection on the nearest list returns null at once; lists further down
        // the stack are not consulted.
        if (list->current < 0 || list->current >= list->no_of_items)
            return nullptr;
        const char* value = list->items[list->current].value;
        // strtoul reads a value with no digits as 0, which is then looked up as printer number 0.
        return value ? find_printer_by_number(uint32_t(std::strtoul(value, nullptr, 10)),
                                              allPrinters())
                     : nullptr;
    }
    return nullptr;
}

// Empties the lists of all and shown printers (they share their rows) and
// loads them again from the server, sorted.
void reloadPrinters(bool byHostName)
{
    // The shown list is emptied first and its nodes are only popped, not freed, because the same
    // rows are freed once, from the list of all printers, in the next loop.
    NodeList* shown = shownPrinters();
    while (shown && shown->last >= 0)
        pop_node_list(shown);
    NodeList* all = allPrinters();
    while (all && all->last >= 0)
        free_node_ptr(pop_node_list(all), 0);
    // The sorting flag stays set from the load through the sort and is cleared once the list is in
    // order.
    setSortingPrinters(1);
    loadPrinterList();
    getPrinterEntries();
    sortPrinters(allPrinters(), byHostName);
    setSortingPrinters(0);
}

// Used by both lists when they are empty: a single text row holding the message. If the node
// cannot be made, the row is freed, so nothing is left behind.
void pushEmptyList(int message)
{
    TextRow* row = create_text_row(NLSString(message).c_str(), "", nullptr);
    NodePtr* node = row ? create_node_ptr(TEXT_ROW, row, "printer_host_list") : nullptr;
    if (node)
        pushNode(node);
    else
        free_text_row(row);
}

// value holds the printer's number as decimal text; chosenPrinter and remove_or_refresh read it
// back.
struct ListRow {
    std::string text, description, value;
};

// One row per printer of the list of all printers, in its order.
template <typename MakeRow>
std::vector<ListRow> listRows(MakeRow makeRow)
{
    std::vector<ListRow> rows;
    NodeList* all = allPrinters();
    // Printers without info are skipped, so a row's index need not match its place in the list of
    // all printers. Only the number in value links a row to its printer.
    for (int i = 0; all && i <= all->last; ++i) {
        PrinterNode* p = printer_of(all->items[i]);
        if (p && p->info)
            rows.push_back(makeRow(p));
    }
    return rows;
}

void pushList(int title, int prompt, const char* tag, const char* help, const char* next,
              const std::vector<ListRow>& rows)
{
    // Each item gets next as the function run when it is chosen, for example "printer_area_0()".
    ListNode* list = create_list_node(NLSString(title).c_str(), NLSString(prompt).c_str(), tag,
                                      help, 0, int(rows.size()));
    if (!list)
        return;
    for (size_t i = 0; i < rows.size(); ++i)
        set_list_item(list, int(i), rows[i].text.c_str(), rows[i].description.c_str(),
                      rows[i].value.c_str(), "", next);
    NodePtr* node = create_node_ptr(SCLIST, list, "adapter_list");
    if (node)
        pushNode(node);
    else
        free_list_node(list);
}

// Sends the changed values of the settings page; the page's values become
// its committed values once the server answered.
void sendChanges(PrinterNode* printer, NodePtr* page, TagValue* values)
{
    // The command comes from the first changed value's tag definition, with QV_ADAPTER_CMD when it
    // has none. The group is the menu tag read by atoi, so a missing or non-numeric tag gives
    // group 0.
    const TagDef* first = tag_definition(values->index);
    auto* menu = static_cast<MenuNode*>(page->data);
    int group = menu && menu->tag ? std::atoi(menu->tag) : 0;
    // The reply flag is cleared before sending, so the wait below ends on this reply and not on an
    // earlier one.
    setReplyArrived(0);
    int sent = qv_set_tag_vars(&printer->info->address, first ? int(first->command) : int(QV_ADAPTER_CMD),
                               group, nullptr, values, setTagVarsCallback,
                               intptr_t(printer->number));
    // The list is freed right after the call, whether or not it was sent.
    free_tag_value_list(values);
    if (sent >= 0)
        pumpUntil([] { return replyArrived() != 0; }, kReplyWaitSeconds);
    // The page's values are committed even when the send failed or the wait timed out.
    commitNodeValues(page);
}

NodePtr* settingsPage()
{
    NodePtr* page = currentNode();
    return page && page->kind == MENU ? page : nullptr;
}

void endPrinterAction()
{
    setChainedMode(1);
    finishAction();
    popNode();
    setPrinterActionLoop(0);
}

void askForArea(int command, int group, int index)
{
    PrinterNode* printer = chosenPrinter();
    if (!printer)
        return;
    // Group and index are stored before the request. Index -1 asks for the whole area and passes
    // no element.
    setReplyArrived(0);
    setSettingsGroup(group);
    setSettingsIndex(index);
    uint16_t element = uint16_t(index);
    if (qv_get_tag_vars(&printer->info->address, command, group, index == -1 ? nullptr : &element,
                        buildSettingsMenu, intptr_t(printer->number)) < 0)
        return;
    pumpUntil([] { return replyArrived() != 0; }, kReplyWaitSeconds);
}

}  // namespace

void make_printer_list()
{
    reloadPrinters(false);
    std::vector<ListRow> rows = listRows([](PrinterNode* p) {
        // Names as the lists write them, on terminals and in windows alike.
        char* text = NLSFormat(msg::GENPortAndPrinter, ShownChar(get_port_char(&p->info->address)),
                               get_printer_label(p).terminal());
        ListRow row{text ? text : "", get_printer_model(p).terminal(), std::to_string(p->number)};
        NLSFree(text);
        return row;
    });
    if (rows.empty())
        pushEmptyList(msg::GENNoPrintersAddedYet);
    else
        pushList(msg::GENAvailablePrinters, msg::GENChooseAPrinter, "printer_host_list_tag",
                 "printer_host_list_help", "printer_area_0()", rows);
}

void make_adapter_list()
{
    // Sorted by host name, so the ports of one print server end up next to each other.
    reloadPrinters(true);
    std::vector<ListRow> rows = listRows([](PrinterNode* p) {
        char* text = NLSFormat(msg::GENAdapters, get_printer_host(p).terminal());
        ListRow row{text ? text : "", printServerTypeName(p->info->server_type),
                    std::to_string(p->number)};
        NLSFree(text);
        return row;
    });
    // A multi-port print server is listed once.
    std::vector<ListRow> once;
    // Rows are compared by their shown text. The first row for each host is kept, so its printer's
    // number becomes the item's value; e.g. ports 1 and 2 of one host leave only port 1's row.
    for (const ListRow& r : rows) {
        bool seen = false;
        for (const ListRow& o : once)
            seen = seen || o.text == r.text;
        if (!seen)
            once.push_back(r);
    }
    if (once.empty())
        pushEmptyList(msg::GENNoAdaptersAddedYet);
    else
        pushList(msg::GENAvailableAdapters, msg::GENChooseAnAdapter, "adapter_host_list_tag",
                 "adapter_host_list_help", "adapter_area_0()", once);
}

void printer_area_0()
{
    askForArea(QV_PRINTER_CMD, 0, -1);
}

void adapter_area_0()
{
    askForArea(QV_ADAPTER_CMD, 0, -1);
}

void build_information_araea()
{
    // The command, group and index come from the arguments of the function item that was chosen.
    FunctionItemArguments a = functionItemArguments();
    askForArea(a.command, a.group, a.index);
}

void set_menu()
{
    PrinterNode* printer = chosenPrinter();
    NodePtr* page = settingsPage();
    if (!printer || !page)
        return;
    TagValue* values = collectChangedValues(static_cast<MenuNode*>(page->data));
    if (!values) {
        NLSShow(msg::GENNothingToSet, MESSAGE_INFO, "NTS", nullptr);
        return;
    }
    // If any changed value needs a reset, nothing is sent now. The list is dropped and a question
    // is asked instead; answering it runs reset_current_adapter, which collects the changes again.
    for (const TagValue* v = values; v; v = v->next) {
        const TagDef* def = tag_definition(v->index);
        int access = def ? def->access : 0;
        if (access == TAG_READ_WRITE_RESET || access == TAG_READ_WRITE_WARN_RESET) {
            free_tag_value_list(values);
            NLSShow(access == TAG_READ_WRITE_RESET ? msg::VNTResetAdapterQuestion
                                                   : msg::VNTResetAdapterWarningQuestion,
                    MESSAGE_QUESTION, "RA", "reset_current_adapter()");
            return;
        }
    }
    sendChanges(printer, page, values);
    goBack();
}

void reset_current_adapter()
{
    // The printer is looked up before goBack leaves the question page. After that, the settings
    // page is current again, if it is a menu, and its changes are collected anew.
    PrinterNode* printer = chosenPrinter();
    goBack();
    NodePtr* page = settingsPage();
    if (!printer)
        return;
    if (page) {
        if (TagValue* values = collectChangedValues(static_cast<MenuNode*>(page->data)))
            sendChanges(printer, page, values);
    }
    // The reset runs even when there were no changes or no settings page. The second goBack then
    // leaves the settings page.
    resetPrintServer(printer);
    goBack();
}

void add_network_printer()
{
    const char* host = getNodeValue(currentNode(), "network_host");
    const char* port = getNodeValue(currentNode(), "port_number");
    const char* read = getNodeValue(currentNode(), "read_net_host_comm");
    const char* write = getNodeValue(currentNode(), "write_net_host_comm");
    std::string h = host ? host : "";
    std::string p = port ? port : "";
    // Missing host or port values become empty parts; a host h with no port gives "h:".
    std::string spec = h + ":" + p;
    // A non-null return is answered with the can't-add-a-second-time message. It names the host
    // and the port's first character, or a space when the port is empty.
    if (addPrinter(spec.c_str(), read, write, nullptr) != nullptr)
        NLSShow(msg::GENCantAddSecondTime, MESSAGE_INFO, "CAST", nullptr,
                OutsideText(h).terminal(), ShownChar(p.empty() ? ' ' : p[0]));
    endPrinterAction();
}

void remove_or_refresh()
{
    NodePtr* node = currentNode();
    const char* tag = nullptr;
    const char* value = nullptr;
    // The tag and value come either from a text row or from the chosen item of a selection list.
    if (node && node->kind == TEXT_ROW && node->data) {
        auto* row = static_cast<TextRow*>(node->data);
        tag = row->tag;
        value = row->value;
    } else if (node && (node->kind == SCLIST || node->kind == DYNLIST) && node->data) {
        // The selection list of the printers: the chosen item holds the
        // printer's number.
        auto* list = static_cast<ListNode*>(node->data);
        tag = list->tag;
        if (list->current >= 0 && list->current < list->no_of_items)
            value = list->items[list->current].value;
    }
    PrinterNode* printer =
        value ? find_printer_by_number(uint32_t(std::strtoul(value, nullptr, 10)), allPrinters())
              : nullptr;
    // Only the tags "REMOVE" and "REFRESH" act. Any other tag, or a value that finds no printer,
    // just ends the action.
    if (printer && tag && std::strcmp(tag, "REMOVE") == 0)
        removePrinter(printer);
    else if (printer && tag && std::strcmp(tag, "REFRESH") == 0)
        refreshPrinter(printer);
    endPrinterAction();
}

void remove_errors()
{
    goBack();
}
