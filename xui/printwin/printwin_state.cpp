// The shared state of the graphical printer windows: tab records by printer
// number, the list of print-server windows, the StatusNode's window words
// and the two module flags of the window's actions.
#include "xui/printwin/printwin_state.h"

#include <map>

#include "model/nodes.h"

namespace {

// std::map keeps element addresses stable across insertions, and nothing here erases a record, so
// the pointers that tab_record returns stay valid.
std::map<int, TabRecord> tabRecords;
AdapterViewNode* viewHead = nullptr;
AdapterViewNode* viewCurrent = nullptr;
// The flag is only stored and returned here; its meaning is kept by the window's actions.
int entryGuard = 0;

}  // namespace

TabRecord* tab_record(int slot)
{
    // Indexing with [] value-initializes a new record to zero, so its in_use is not TAB_IN_USE and
    // status_tab_page rejects it.
    return &tabRecords[slot];
}

TabRecord* find_tab_record(int slot)
{
    auto it = tabRecords.find(slot);
    return it == tabRecords.end() ? nullptr : &it->second;
}

AdapterViewNode* adapter_view_head()
{
    return viewHead;
}

AdapterViewNode* adapter_view_current()
{
    return viewCurrent;
}

AdapterViewNode* append_adapter_view(Widget oppanel_page, int printer_number)
{
    // The buttons, indicator and link start null and the state starts at 0.
    auto* node = new AdapterViewNode{oppanel_page, nullptr, nullptr, printer_number, 0, nullptr, nullptr};
    // The walk to the tail keeps the records in the order the windows opened.
    AdapterViewNode** link = &viewHead;
    while (*link)
        link = &(*link)->next;
    *link = node;
    viewCurrent = node;
    return node;
}

int remove_adapter_view(int printer_number)
{
    // Only the first record with that number is unlinked. The current pointer is cleared when it
    // pointed at that record.
    for (AdapterViewNode** link = &viewHead; *link; link = &(*link)->next) {
        AdapterViewNode* node = *link;
        if (node->printer_number != printer_number)
            continue;
        *link = node->next;
        if (viewCurrent == node)
            viewCurrent = nullptr;
        delete node;
        return 1;
    }
    return 0;
}

AdapterViewNode* find_adapter_view(int printer_number)
{
    for (AdapterViewNode* node = viewHead; node; node = node->next)
        if (node->printer_number == printer_number)
            return node;
    return nullptr;
}

Widget status_word(const StatusNode* status, ExtStatusWord word)
{
    return status ? static_cast<Widget>(status->words[word]) : nullptr;
}

void set_status_word(StatusNode* status, ExtStatusWord word, Widget widget)
{
    if (status)
        status->words[word] = widget;
}

int list_entry_guard()
{
    return entryGuard;
}

void set_list_entry_guard(int flag)
{
    entryGuard = flag;
}

bool is_adapter_view(const PrinterNode* printer)
{
    // A missing printer or missing info counts as not a print server.
    return printer && printer->info && printer->info->model_class > 1000;
}

bool has_white_background(int model_class)
{
    // For example, classes 8 and 22 get white, and so does 1001, but classes 23 and 1000 do not.
    return (model_class >= 8 && model_class <= 22) || model_class > 1000;
}
