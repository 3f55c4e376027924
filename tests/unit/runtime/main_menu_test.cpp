// Pruning of the main menu's top list by virtual commands, server and
// privilege.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "model/nodes.h"
#include "program/main_menu.h"

namespace {

// Items "label/code"; an empty code stands for none.
ListNode* make_list(const std::vector<std::pair<const char*, const char*>>& items)
{
    // Room is made for exactly one slot per item and every slot is filled below; an empty code
    // string is passed on as null, so that item carries no printer code.
    ListNode* list = create_list_node("Top", "d", nullptr, "top_help", 0, (int)items.size());
    for (size_t i = 0; i < items.size(); i++)
        set_list_item(list, (int)i, items[i].first, "desc", items[i].first,
                      *items[i].second ? items[i].second : nullptr, "next()");
    return list;
}

// Renders the items left after pruning in order, each as its label (or "-" when the label is null)
// plus "/code" when it has a printer code, then a space; e.g. {"list","S"} gives "list/S ".
std::string shown(const ListNode* list)
{
    std::string s;
    for (int i = 0; i < list->no_of_items; i++) {
        const ListItem& item = list->items[i];
        s += item.label ? item.label : "-";
        if (item.printer_code)
            s += std::string("/") + item.printer_code;
        s += " ";
    }
    return s;
}

TEST(TopList, Rules)
{
    const std::vector<std::pair<const char*, const char*>> items = {
        {"admin", ""},  {"user", ""},   {"list", "S"},  {"plain", "Y"},
        {"remove_this_entry", ""},      {"v1", ""},     {"v2", "S"},
        {"v3", ""},     {"v4", ""}};
    // The three flags are passed to PruneTopList in this order; in both cases without a server the
    // items coded "S" (list and v2) are gone and the help becomes "top_help_NS".
    struct Case {
        const char* name;
        bool regular, server, privileged;
        const char* want;
        const char* help;
    } cases[] = {
        {"everything, privileged", true, true, true,
         "admin - list/S plain - v1 v2/S v3 v4 ", "top_help"},
        {"with server, not privileged", true, true, false,
         "user - list/S plain - v1 v2/S v3 v4 ", "top_help"},
        {"no server", true, false, true, "admin user plain - v1 v3 v4 ", "top_help_NS"},
        {"no virtual commands", false, true, true, "admin - list/S plain - ", "top_help"},
        {"neither", false, false, false, "admin user plain - ", "top_help_NS"},
    };
    // Each case builds a fresh list, since PruneTopList changes the one it is given.
    for (auto& c : cases) {
        ListNode* list = make_list(items);
        PruneTopList(list, c.regular, c.server, c.privileged);
        EXPECT_EQ(shown(list), c.want) << c.name;
        EXPECT_STREQ(list->help, c.help) << c.name;
        free_list_node(list);
    }
}

// Lists made only of items coded "S" end with no items at all, with or without a server.
TEST(TopList, ShortLists)
{
    ListNode* list = make_list({{"only", "S"}});
    PruneTopList(list, false, true, false);
    EXPECT_EQ(list->no_of_items, 0);
    free_list_node(list);
    list = make_list({{"a", "S"}, {"b", "S"}});
    PruneTopList(list, true, false, true);
    EXPECT_EQ(list->no_of_items, 0);
    free_list_node(list);
}

}  // namespace
