// Next-functions of the BOOTP form and of the spooler's queue status page.
#include <cstring>
#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/navigation.h"
#include "engine/spooler.h"
#include "engine/vstore.h"
#include "model/nodes.h"
#include "runtime/bootptab.h"
#include "runtime/nls.h"

void add_bootp_entry()
{
    // All five values come from the form at the top of the path.
    NodePtr* top = currentPathNode();
    std::string host = formValue(top, "network_host");
    std::string hwaddr = formValue(top, "bootp_hwaddr");
    std::string nettype = formValue(top, "bootp_nettype");
    std::string gateway = formValue(top, "bootp_gateway");
    std::string subnet = formValue(top, "bootp_subnet");
    // A true result means the entry was not added.
    bool failed = AddBootptabEntry(host.c_str(), nettype.c_str(), hwaddr.c_str(), gateway.c_str(),
                                   subnet.c_str());
    // A failed entry is not an action done: the form stays with its values,
    // as after a failed creation, and a command run from its options ends
    // with its failure status.
    if (failed) {
        endCommandOnFailure();
        return;
    }
    finishAction();
}

void lpc_status()
{
    StringVector* lines = nullptr;
    std::string command;
    // A nonzero return pushes nothing.
    if (spoolerStatusLines(&lines, command) != 0)
        return;
    // No status lines give a page of one text row saying that no queues exist.
    if (lines == nullptr || lines->count == 0) {
        StringVectorFree(&lines);
        char* text = NLSFormat(msg::VNTNoQueuesCreatedYet);
        NodePtr* row = create_node_ptr(TEXT_ROW, create_text_row(text, "", ""), "");
        NLSFree(text);
        if (row != nullptr)
            pushNode(row);
        return;
    }
    int count = (int)lines->count;
    char* title = NLSFormat(msg::VNTLpcStatusMenuTitle);
    // The menu is made with count empty slots, each filled below by set_menu_item.
    MenuNode* menu =
        create_menu_node(title, nullptr, nullptr, "Queue_Status_Help", nullptr, count, nullptr);
    NLSFree(title);
    if (menu == nullptr) {
        StringVectorFree(&lines);
        return;
    }
    for (int i = 0; i < count; i++) {
        std::string line = lines->items[i];
        // A trailing newline is removed; a leading tab becomes a space, and the line is then shown
        // through the GEN5Tab message.
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        char* shown = nullptr;
        if (!line.empty() && line[0] == '\t') {
            line[0] = ' ';
            shown = NLSFormat(msg::GEN5Tab, line.c_str());
        }
        set_menu_item(menu, i, "", TEXT_ROW,
                      create_text_row(shown ? shown : line.c_str(), nullptr, ""));
        NLSFree(shown);
    }
    // The lines are freed once each row has its text.
    StringVectorFree(&lines);
    NodePtr* page = create_node_ptr(MENU, menu, "");
    if (page != nullptr)
        pushNode(page);
}
