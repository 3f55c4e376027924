// Next-functions of the device and queue forms: create, ask before and
// carry out a removal, show as an information page or open as a change page,
// and apply the change. Signals that would end the program are blocked, and
// messages held back, while the store's files and the spooler change: a
// page that waits for a key can end the program, which must not happen
// before the change is whole or taken back.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/install_walk.h"
#include "engine/navigation.h"
#include "engine/next_functions.h"
#include "engine/vstore.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "runtime/command_table.h"
#include "runtime/display.h"
#include "runtime/message_hold.h"
#include "runtime/nls.h"
#include "runtime/program_exit.h"
#include "runtime/program_mode.h"
#include "runtime/settings.h"
#include "runtime/signals.h"

namespace {

// The command of the engine's operation when it changes, lists or removes a
// virtual device or queue (the one verb given), else null.
const CommandEntry* deviceOrQueueCommand(CommandVerb verb)
{
    // Null when the operation has no table entry, has another verb, or names neither a device nor
    // a queue, so each next-function that asks returns without acting outside its own command.
    const CommandEntry* command = FindCommand(operation());
    if (command == nullptr || command->verb != verb)
        return nullptr;
    return command->object == OBJECT_DEVICE || command->object == OBJECT_QUEUE ? command : nullptr;
}

// The view lives only in this call and the tree points into it, so the value is copied into the
// string before the view goes.
std::string pathValue(const char* tag)
{
    StackView view;
    return formValue(stackTree(pathStack(), pathIndex(), view), tag);
}

// The caller frees the returned text with NLSFree.
char* messageText(int number, const char* name)
{
    char* text = NLSFormat(number, name);
    return text;
}

NodePtr* textRowItem(const char* label, const char* tag, const char* value)
{
    return create_node_ptr(TEXT_ROW, create_text_row(label, tag, value), "");
}

// A page (MENU) holding the nodes as its items; the items' records move
// into the page. Null when there is nothing to hold.
NodePtr* makePage(const char* name, const char* label, const char* prompt, const char* help,
                  const char* next, std::vector<NodePtr*>& items)
{
    // An empty list yields null without making a menu, so callers push nothing.
    if (items.empty())
        return nullptr;
    MenuNode* menu = create_menu_node(label, nullptr, prompt, help, next, (int)items.size(),
                                      items.data());
    // The shells are freed whether or not the menu was made, and the vector is cleared so no
    // caller frees them again.
    for (NodePtr* left : items)
        if (left != nullptr)
            free_node_ptr(left, 0);
    items.clear();
    if (menu == nullptr)
        return nullptr;
    NodePtr* page = create_node_ptr(MENU, menu, name);
    // If the wrapping node cannot be made, the menu is freed with flag 1 rather than leaked, and
    // null is returned.
    if (page == nullptr)
        free_menu_node(menu, 1);
    return page;
}

// Collects a node and, for a MENU, its items depth first.
void collect(NodePtr* node, std::vector<NodePtr*>& out)
{
    if (node == nullptr || node->data == nullptr)
        return;
    // The node goes in before its items, so a page's heading rows come before the rows of its
    // fields.
    out.push_back(node);
    if (node->kind != MENU)
        return;
    auto* menu = static_cast<MenuNode*>(node->data);
    for (int i = 0; i < menu->no_of_items; i++)
        collect(&menu->items[i], out);
}

// The rows of one collected node on the information page.
void addRows(NodePtr* node, std::vector<NodePtr*>& rows)
{
    // A MENU gives a blank row and then its heading; fields give one row each with their value;
    // other kinds add nothing.
    switch (node->kind) {
    case MENU: {
        auto* menu = static_cast<MenuNode*>(node->data);
        rows.push_back(textRowItem("", "", ""));
        rows.push_back(textRowItem(menu->label, menu->tag, ""));
        break;
    }
    case SCLIST:
    case DYNLIST: {
        auto* list = static_cast<ListNode*>(node->data);
        int at = list->current;
        // When current is out of range, previous is used; e.g. current -1 and previous 2 with 4
        // items shows the label of item 2, and if both are out of range the value stays empty.
        if (at < 0 || at >= list->no_of_items)
            at = list->previous;
        const char* chosen =
            at >= 0 && at < list->no_of_items ? list->items[at].label : nullptr;
        rows.push_back(textRowItem(list->label, list->tag, chosen ? chosen : ""));
        break;
    }
    case STRING: {
        auto* field = static_cast<StringNode*>(node->data);
        rows.push_back(textRowItem(field->title, field->tag, field->current));
        break;
    }
    case NUMBER: {
        auto* field = static_cast<NumberNode*>(node->data);
        rows.push_back(textRowItem(field->title, field->tag, field->value_text));
        break;
    }
    case TEXT_ROW:
        // The row is copied, because the saved path and its rows are discarded once the page is
        // built.
        rows.push_back(create_node_ptr(TEXT_ROW, copy_text_row(static_cast<TextRow*>(node->data)), ""));
        break;
    default:
        break;
    }
}

void pushInformationPage(int op, const std::string& name)
{
    std::vector<NodePtr*> nodes;
    NodePtr* stack = savedPath();
    if (stack != nullptr && stack->data != nullptr) {
        auto* slots = static_cast<MenuNode*>(stack->data);
        // Only slots 0..savedPathIndex are read; higher slots of the array are not pages in use.
        for (int i = 0; i <= savedPathIndex() && i < slots->no_of_items; i++)
            collect(&slots->items[i], nodes);
    }
    bool device = CommandOn(op, OBJECT_DEVICE);
    std::vector<NodePtr*> rows;
    // For a queue the first collected node, the top of the first page, adds no rows; its items
    // still do.
    for (size_t i = device ? 0 : 1; i < nodes.size(); i++)
        addRows(nodes[i], rows);
    // The same title is given as both label and prompt, and it is freed once the page is made.
    char* title = messageText(device ? msg::VNTListDevice : msg::VNTListQueue, name.c_str());
    NodePtr* page = makePage("", title, title, device ? "Device_Info_Help" : "Queue_Info_Help",
                             nullptr, rows);
    NLSFree(title);
    // The rows are copies: the replayed forms go.
    discardSavedPath();
    // Even when no page could be made, the saved path is already gone.
    if (page != nullptr)
        pushNode(page);
}

// The change page while it lives: popping it while the copied-path flag is
// set frees only its name, so its own record (texts, item array and the
// text rows made for it; the other items belong to the saved path) is
// freed here once the page is off the stack.
MenuNode* changePage = nullptr;
// One flag per item of the change page; true only for the text rows pushChangePage made, which
// releaseChangePage frees, while the shared records are left to the saved path.
std::vector<bool> changePageOwnsItem;

// The page's record is looked for among slots 0..pathIndex, so a page still showing is never
// freed.
bool onPathStack(const void* record)
{
    NodePtr* stack = pathStack();
    if (stack == nullptr || stack->data == nullptr)
        return false;
    auto* slots = static_cast<MenuNode*>(stack->data);
    for (int i = 0; i <= pathIndex() && i < slots->no_of_items; i++)
        if (slots->items[i].data == record)
            return true;
    return false;
}

void releaseChangePage()
{
    // Nothing is freed while the page is still on the stack; the call is then left for later, e.g.
    // after goBack in change_dev_or_que.
    if (changePage == nullptr || onPathStack(changePage))
        return;
    // Every item's name is freed, but item data only where the page owns it.
    for (int i = 0; i < changePage->no_of_items; i++) {
        free_memory(changePage->items[i].name);
        if (i < (int)changePageOwnsItem.size() && changePageOwnsItem[i])
            free_text_row(static_cast<TextRow*>(changePage->items[i].data));
    }
    free_memory(changePage->items);
    free_memory(changePage->label);
    free_memory(changePage->prompt);
    free_memory(changePage->help);
    free_memory(changePage->next);
    free_memory(changePage->tag);
    free_memory(changePage);
    // Reset so a second call does nothing.
    changePage = nullptr;
    changePageOwnsItem.clear();
}

// The change page's items are the saved forms' own nodes (not copies).
void pushChangePage(int op, const std::string& name)
{
    // A change page left from an earlier opening is freed first, if it is off the stack.
    releaseChangePage();
    NodePtr* stack = savedPath();
    std::vector<NodePtr*> items;
    std::vector<bool> owned;
    // A found node is wrapped in a new shell sharing its record; a null find adds no item.
    auto take = [&](NodePtr* found) {
        if (found != nullptr) {
            items.push_back(create_node_ptr(found->kind, found->data, found->name));
            owned.push_back(false);
        }
    };
    // Number 0 gives an empty row, used as a blank line before the queue message.
    auto textRow = [&](int number) {
        char* text = number ? NLSFormat(number) : nullptr;
        items.push_back(textRowItem(text ? text : "", "", ""));
        owned.push_back(true);
        NLSFree(text);
    };
    bool device = CommandOn(op, OBJECT_DEVICE);
    if (device) {
        // For a device, an options node is preferred, then a bpp_device node; with neither, a
        // message row stands in the page.
        NodePtr* options = findNodeBySubstring(stack, "options");
        if (options == nullptr)
            options = findNodeBySubstring(stack, "bpp_device");
        if (options != nullptr)
            take(options);
        else
            textRow(msg::VNTNoParOptions);
    } else {
        // A queue page shows the printer description and device name (each only if found), then
        // the options or, lacking them, a blank row and a message.
        take(findNodeBySubstring(stack, "printer_desc"));
        take(findNodeBySubstring(stack, "device_name"));
        NodePtr* options = findNodeBySubstring(stack, "options");
        if (options != nullptr) {
            take(options);
        } else {
            textRow(0);
            textRow(msg::VNTNoPassOptions);
        }
    }
    char* title = messageText(device ? msg::VNTChangeDeviceTitle : msg::VNTChangeQueueTitle,
                              name.c_str());
    char* prompt = NLSFormat(1);
    // The page holds the saved nodes' records; they stay the saved path's.
    std::vector<NodePtr*> shells = items;
    MenuNode* menu = create_menu_node(title, nullptr, prompt ? prompt : "",
                                      device ? "CHDEVICE_HELP" : "CHQUEUE_HELP",
                                      "change_dev_or_que()", (int)shells.size(), shells.data());
    // Shells left over (the page could not be made) hold shared records:
    // only the shells go.
    for (NodePtr* left : shells)
        if (left != nullptr) {
            free_memory(left->name);
            free_memory(left);
        }
    NLSFree(title);
    NLSFree(prompt);
    // If the menu could not be made, nothing is pushed and the saved path stays.
    if (menu == nullptr)
        return;
    changePage = menu;
    // The ownership flags are kept in the same order as the items.
    changePageOwnsItem = owned;
    // With this flag set, popping the page frees only its name, so releaseChangePage is the one
    // place its record goes.
    setCopiedPathActive(1);
    ShowDoneAction();
    pushNode(create_node_ptr(MENU, menu, "CHQD"));
}

}  // namespace

NodePtr* stackTree(NodePtr* stack, int top, StackView& view)
{
    // Null for a missing or non-MENU stack, so formValue and the store get no tree.
    if (stack == nullptr || stack->kind != MENU || stack->data == nullptr)
        return nullptr;
    // A copy of the stack's menu with its item count cut to top+1; e.g. 5 slots and top 2 give 3
    // pages, and the stack itself is not changed.
    view.menu = *static_cast<MenuNode*>(stack->data);
    if (top + 1 < view.menu.no_of_items)
        view.menu.no_of_items = top + 1;
    // The returned pointer is valid only while the view lives and the stack's item array stays
    // where it is.
    view.node = NodePtr{stack->name, MENU, &view.menu};
    return &view.node;
}

void endCommandOnFailure()
{
    // Only a command not chained and showing on stderr exits; in the menus the page stays.
    if (!chainedMode() && GetDisplayMode() == DISPLAY_STDERR)
        ProgramExit(-1);
}

void install_device()
{
    BlockSignals();
    StackView view;
    // The device name is read before the community fields are written into the stack.
    NodePtr* tree = stackTree(pathStack(), pathIndex(), view);
    std::string name = formValue(tree, "device_name");
    setNodeValue(pathStack(), "read_net_host_comm", runtime_defaults::kDefaultCommunity);
    setNodeValue(pathStack(), "write_net_host_comm", runtime_defaults::kDefaultCommunity);
    // The view is a copy taken before setNodeValue changed the stack, so it is built again to see
    // the stack as it now is.
    tree = stackTree(pathStack(), pathIndex(), view);
    bool ok;
    {
        // Messages are held only during the store change, so the result message below is shown at
        // once.
        MessageHold hold;
        ok = createVirtualDevice(tree) == 0;
    }
    if (ok) {
        // When the program runs as the validator operation, both the display mode and its saved
        // value switch to stderr.
        if (programIndex() == validatorOperation()) {
            SetDisplayMode(DISPLAY_STDERR);
            SetSavedDisplayMode(DISPLAY_STDERR);
        }
        NLSShow(msg::VNTInstallDevCorrect, MESSAGE_INFO, "IDC", nullptr, name.c_str());
        finishAction();
    } else {
        NLSShow(msg::VNTInstallDevIncorrect, MESSAGE_INFO, "IDI", nullptr, name.c_str());
    }
    RestoreSignalMask();
    // The exit comes after the signal mask is restored.
    if (!ok)
        endCommandOnFailure();
}

void install_queue()
{
    // The same steps as install_device, with no community fields to set first.
    BlockSignals();
    StackView view;
    NodePtr* tree = stackTree(pathStack(), pathIndex(), view);
    std::string name = formValue(tree, "queue_name");
    bool ok;
    {
        MessageHold hold;
        ok = createVirtualQueue(tree) == 0;
    }
    if (ok) {
        if (programIndex() == validatorOperation()) {
            SetDisplayMode(DISPLAY_STDERR);
            SetSavedDisplayMode(DISPLAY_STDERR);
        }
        NLSShow(msg::VNTInstallQueCorrect, MESSAGE_INFO, "IQC", nullptr, name.c_str());
        finishAction();
    } else {
        NLSShow(msg::VNTInstallQueIncorrect, MESSAGE_INFO, "IQI", nullptr, name.c_str());
    }
    RestoreSignalMask();
    if (!ok)
        endCommandOnFailure();
}

void popErrorNodeStack()
{
    // The action is finished only when the running command is on the spooler.
    if (OnSpooler(RunningCommand()))
        finishAction();
}

void remove_que_dev_quest()
{
    const CommandEntry* command = deviceOrQueueCommand(VERB_REMOVE);
    if (command == nullptr)
        return;
    // The answer runs remove_que_dev(), named here as the question's next-function.
    if (command->object == OBJECT_DEVICE)
        NLSShow(msg::VNTDeviceRemove, MESSAGE_QUESTION, "RmQueueAndDev", "remove_que_dev()",
                pathValue("device_name").c_str());
    else
        NLSShow(msg::VNTQueueRemove, MESSAGE_QUESTION, "RmQueueAndDev", "remove_que_dev()",
                pathValue("queue_name").c_str());
}

void remove_que_dev()
{
    const CommandEntry* command = deviceOrQueueCommand(VERB_REMOVE);
    if (command == nullptr)
        return;
    bool device = command->object == OBJECT_DEVICE;
    // The name is read from the path before signals are blocked and the store changes.
    std::string name = pathValue(device ? "device_name" : "queue_name");
    BlockSignals();
    bool ok;
    {
        MessageHold hold;
        ok = (device ? removeVirtualDevice(name.c_str()) : removeVirtualQueue(name.c_str())) == 0;
    }
    // Signals are restored before the result message, which may wait for a key.
    RestoreSignalMask();
    int message = device ? (ok ? msg::VNTDeviceRemovedSuccess : msg::VNTDeviceRemovedError)
                         : (ok ? msg::VNTQueueRemovedSuccess : msg::VNTQueueRemovedError);
    NLSShow(message, MESSAGE_INFO, "iTS", nullptr, name.c_str());
    if (!ok)
        endCommandOnFailure();
    // Two pages are popped silently and the list is built again, so it no longer shows the removed
    // entry; the display mode is then restored.
    int mode = GetDisplayMode();
    SetDisplayMode(DISPLAY_SILENT);
    goBack();
    goBack();
    runNextFunction(device ? "get_device_list()" : "get_queue_list()");
    SetDisplayMode(mode);
    // At the root there is nothing to cancel back to.
    if (atRootNode())
        HideCancelAction();
    else
        ShowCancelAction();
}

void show_que_dev()
{
    // A list command is looked for first, then a change command.
    const CommandEntry* command = deviceOrQueueCommand(VERB_LIST);
    if (command == nullptr)
        command = deviceOrQueueCommand(VERB_CHANGE);
    if (command == nullptr)
        return;
    int op = command->mode;
    bool device = command->object == OBJECT_DEVICE;
    std::string name = pathValue(device ? "device_name" : "queue_name");
    // The stored forms are loaded, and installFromParameters replays them into the saved path; a
    // failure of either step discards that path.
    bool loaded =
        (device ? showVirtualDevice(name.c_str()) : showVirtualQueue(name.c_str())) == 0;
    if (!loaded || installFromParameters() != 0) {
        discardSavedPath();
        if (device)
            NLSShow(msg::VNTCorruptedDeviceFile, MESSAGE_ERROR, "CQF", nullptr, name.c_str());
        else
            NLSShow(msg::VNTCorruptedQueueFile, MESSAGE_ERROR, "CDF", nullptr, name.c_str());
        endCommandOnFailure();
        return;
    }
    // A list shows a read-only page without the accept action; a change opens the editable page.
    if (command->verb == VERB_LIST) {
        pushInformationPage(op, name);
        HideAcceptAction();
    } else {
        pushChangePage(op, name);
    }
}

void change_dev_or_que()
{
    const CommandEntry* command = deviceOrQueueCommand(VERB_CHANGE);
    if (command == nullptr)
        return;
    BlockSignals();
    StackView view;
    // The change page's items are the saved path's own nodes, so the edits made on it are in this
    // tree.
    NodePtr* tree = stackTree(savedPath(), savedPathIndex(), view);
    bool device = command->object == OBJECT_DEVICE;
    std::string name = formValue(tree, device ? "device_name" : "queue_name");
    bool ok;
    {
        MessageHold hold;
        ok = (device ? changeVirtualDevice(tree) : changeVirtualQueue(tree)) == 0;
    }
    if (device)
        NLSShow(ok ? msg::VNTChangeDevCorrect : msg::VNTChangeDevIncorrect, MESSAGE_INFO,
                ok ? "CDC" : "CDI", nullptr, name.c_str());
    else
        NLSShow(ok ? msg::VNTChangeQueCorrect : msg::VNTChangeQueIncorrect, MESSAGE_INFO,
                ok ? "CQC" : "CQI", nullptr, name.c_str());
    RestoreSignalMask();
    if (ok) {
        // The page is popped before being released, because releaseChangePage does nothing while
        // the page is on the stack; on failure it stays for another try.
        goBack();
        releaseChangePage();
    } else {
        endCommandOnFailure();
    }
}
