// Pruning of the main menu tree's top list.
#include "program/main_menu.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/nodes.h"

namespace {

// The five owned texts are freed and the item reset to an empty ListItem. The slot stays in the
// array, blank, and a later free of its null pointers does nothing.
void free_item_texts(ListItem& item)
{
    std::free(item.label);
    std::free(item.description);
    std::free(item.value);
    std::free(item.printer_code);
    std::free(item.next_ptr);
    item = ListItem{};
}

bool holds(const char* text, char c)
{
    return text != nullptr && std::strchr(text, c) != nullptr;
}

}  // namespace

void PruneTopList(ListNode* list, bool virtual_commands_regular, bool server, bool privileged)
{
    if (list == nullptr || list->items == nullptr)
        return;
    if (!virtual_commands_regular) {
        // Only the last four entries go: with 7 items, entries 3 to 6 are blanked and 3 remain;
        // with 4 or fewer, none remain.
        int keep = list->no_of_items > 4 ? list->no_of_items - 4 : 0;
        for (int i = keep; i < list->no_of_items; i++)
            free_item_texts(list->items[i]);
        list->no_of_items = keep;
    }
    if (!server) {
        std::string help = std::string(list->help ? list->help : "") + "_NS";
        std::free(list->help);
        list->help = strdup(help.c_str());
        // After a removal i is not advanced, so the entry shifted into slot i is checked too. The
        // vacated last slot is cleared so no pointer is held twice.
        for (int i = 0; i < list->no_of_items;) {
            if (!holds(list->items[i].printer_code, 'S')) {
                i++;
                continue;
            }
            free_item_texts(list->items[i]);
            for (int k = i; k + 1 < list->no_of_items; k++)
                list->items[k] = list->items[k + 1];
            list->items[list->no_of_items - 1] = ListItem{};
            list->no_of_items--;
        }
    }
    for (int i = 0; i < list->no_of_items; i++) {
        ListItem& item = list->items[i];
        // Blanked in place: the count is unchanged and the empty slot stays in the list.
        if (item.label != nullptr && std::strcmp(item.label, "remove_this_entry") == 0) {
            free_item_texts(item);
        } else if (holds(item.printer_code, 'Y')) {
            std::free(item.printer_code);
            item.printer_code = nullptr;
        }
    }
    // The count is not changed. For a user without privilege, entry 1's texts move into slot 0 and
    // slot 1 is reset, so slot 1 no longer shares them; for a privileged user, entry 1 is blanked.
    if (server && list->no_of_items >= 2) {
        if (!privileged) {
            free_item_texts(list->items[0]);
            list->items[0] = list->items[1];
            list->items[1] = ListItem{};
        } else {
            free_item_texts(list->items[1]);
        }
    }
}
