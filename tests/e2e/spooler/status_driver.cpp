// Test driver: runs the queue-status next-function against the spooler of
// the sandbox and prints the rows of the page it builds, one per line
// ("text: ..." for a single text row), and its messages on standard error.
#include <cstdio>

#include "engine/actions.h"
#include "engine/navigation.h"
#include "model/nodes.h"
#include "runtime/display.h"
#include "runtime/nls.h"

namespace {
void show_message(const char* text, int, const char*, const char*)
{
    std::fputs(text ? text : "", stderr);
    std::fputc('\n', stderr);
}
}  // namespace

int main()
{
    SetMessageSink(show_message);
    NLSFillTable();
    SetDisplayMode(DISPLAY_STDERR);
    setPathStack(create_node_ptr(MENU, create_menu_node("Current", "", "", "", "", 10, nullptr), ""));
    setPathIndex(-1);
    lpc_status();
    NodePtr* page = currentPathNode();
    if (page == nullptr)
        return 1;
    if (page->kind == TEXT_ROW) {
        std::printf("text: %s\n", static_cast<TextRow*>(page->data)->label);
        return 0;
    }
    auto* menu = static_cast<MenuNode*>(page->data);
    std::printf("title: %s\n", menu->label);
    for (int i = 0; i < menu->no_of_items; i++)
        std::printf("%s\n", static_cast<TextRow*>(menu->items[i].data)->label);
    return 0;
}
