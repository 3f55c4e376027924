// The next-functions that start an operation and those that build list pages
// from the host's state: the device and printer definition databases, the
// printer definitions, the virtual queues and devices.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/actions.h"
#include "engine/device_boot.h"
#include "engine/printcap.h"
#include "engine/spooler.h"
#include "engine/vstore.h"
#include "engine/navigation.h"
#include "engine/next_functions.h"
#include "engine/server_link.h"
#include "model/desc_file.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "model/read_nodes.h"
#include "runtime/command_table.h"
#include "runtime/install_paths.h"
#include "runtime/nls.h"
#include "runtime/privilege.h"
#include "runtime/program_exit.h"
#include "runtime/program_mode.h"

namespace {

// Ends the program with -1 unless the user may administer.
void requirePrivilege()
{
    // A non-privileged user gets the GENNotPrivileged message and the program ends with -1, so a
    // caller only continues when privileged.
    if (IsPrivileged())
        return;
    NLSShow(msg::GENNotPrivileged, MESSAGE_ERROR, "NP", nullptr, ProgramName());
    ProgramExit(-1);
}

void pushTopCopy(const char* name)
{
    // Pushes a deep copy of a direct item of the top menu, so popping the page frees nothing of
    // the menu tree. A name absent from the menu pushes nothing and gives no message.
    NodePtr* copy = findChildCopy(topMenu(), name);
    if (copy != nullptr)
        pushNode(copy);
}

// Takes an answered question off before a list page is built on top.
void dropMessageOnTop()
{
    // currentNode prefers the pending top, so a message may sit on either list. It is taken off
    // whichever list holds it. A node of any other kind is left in place.
    NodePtr* node = currentNode();
    if (node == nullptr || node->kind != MESSAGE)
        return;
    if (hasPending() && topPending() == node)
        popPending();
    else
        popNode();
}

[[noreturn]] void unknownOperation(int line)
{
    // Prints the caller's source line and the current operation number, then ends with -1. Callers
    // free their name vectors before calling.
    NLSPrint(msg::GENExecuting, "nextfunctions", line, operation());
    ProgramExit(-1);
}

// A name of a definition file that stays inside its directory.
bool plainFileName(const char* name)
{
    // Rejects null, empty, a leading dot and any slash. So "../x.b" and "a/b.b" fail while "x.b"
    // passes.
    return name != nullptr && name[0] != '\0' && name[0] != '.' &&
           std::strchr(name, '/') == nullptr;
}

void pushTextRow(const char* name, int message)
{
    char* text = NLSFormat(message);
    TextRow* row = create_text_row(text, nullptr, "");
    NLSFree(text);
    // A node is made only when the row was built. If the node cannot be made, the row is freed and
    // nothing is pushed.
    NodePtr* node = row ? create_node_ptr(TEXT_ROW, row, name) : nullptr;
    if (node == nullptr) {
        free_text_row(row);
        return;
    }
    // Shown under the given name, such as queue_name, in place of an empty list.
    pushNode(node);
}

// For one operation: the prompt message, the help tag, and the next-function that each list item
// carries.
struct ListRule {
    int operation;
    int prompt;
    const char* help;
    const char* next;
};

// A DYNLIST page of names, one item per name, pushed on the page stack.
void pushNameList(const char* name, int title, const ListRule& rule, StringVector* names)
{
    char* titleText = NLSFormat(title);
    char* promptText = NLSFormat(rule.prompt);
    // Sized for every name. Each item shows the name and carries it as its value, and all items
    // share the rule's next-function.
    ListNode* list =
        create_list_node(titleText, promptText, name, rule.help, 0, int(names->count));
    NLSFree(titleText);
    NLSFree(promptText);
    if (list == nullptr)
        return;
    for (unsigned i = 0; i < names->count; ++i)
        set_list_item(list, int(i), names->items[i], "", names->items[i], "", rule.next);
    // If the node cannot be made, the list is freed. The names stay with the caller, which frees
    // them.
    NodePtr* node = create_node_ptr(DYNLIST, list, name);
    if (node == nullptr) {
        free_list_node(list);
        return;
    }
    pushNode(node);
}

const ListRule* findRule(const ListRule* rules, size_t n, int op)
{
    // A linear search that returns the first rule for that operation, or null.
    for (size_t i = 0; i < n; ++i)
        if (rules[i].operation == op)
            return &rules[i];
    return nullptr;
}

// Reads a definition database and makes it the device-definition root; the
// copy of its node start is pushed. False after the message.
bool loadDefinitionTree(const std::string& path, int message, const char* tag,
                        const char* start, bool serverItemsOnly)
{
    // The new tree replaces the root even when the start node is missing. In that case true is
    // returned and nothing is pushed.
    NodePtr* tree = read_node_file(path.c_str());
    if (tree == nullptr) {
        NLSShow(message, MESSAGE_ERROR, tag, nullptr, path.c_str());
        return false;
    }
    setDeviceDefinitionRoot(tree);
    // The copy is deep, so trimming its items leaves the root's menu whole.
    NodePtr* copy = findChildCopy(tree, start);
    if (copy == nullptr)
        return true;
    if (serverItemsOnly && copy->kind == MENU && copy->data != nullptr) {
        // Without a server the last two transports (server-only) are not offered.
        auto* menu = static_cast<MenuNode*>(copy->data);
        // Only a menu of more than two items is trimmed. With five items, items 3 and 4 are freed
        // and the count becomes 3.
        if (menu->no_of_items > 2) {
            for (int i = menu->no_of_items - 2; i < menu->no_of_items; ++i)
                free_node_ptr(&menu->items[i], 1);
            menu->no_of_items -= 2;
        }
    }
    pushNode(copy);
    return true;
}

}  // namespace

// ---- operation starters -------------------------------------------------------------

void mkvirdev()
{
    // Privilege is checked first, so a refused user exits before any operation is set or page
    // pushed.
    requirePrivilege();
    setOperation(MODE_MKVNTDEV);
    pushTopCopy("device_name");
}

void chvirdev()
{
    requirePrivilege();
    // The operation is set before get_device_list, which picks its prompt, help and next-function
    // by it.
    setOperation(MODE_CHVNTDEV);
    get_device_list();
}

void lsvirdev()
{
    // Listing devices needs no privilege, unlike the other device operations.
    setOperation(MODE_LSVNTDEV);
    get_device_list();
}

void rmvirdev()
{
    requirePrivilege();
    setOperation(MODE_RMVNTDEV);
    get_device_list();
}

void mkvntprt()
{
    requirePrivilege();
    // Making a queue starts at the mkvntprtTopNode page. get_device_list's rule for this mode
    // sends a chosen device on to get_print_list.
    setOperation(MODE_MKVNTQUE);
    mkvntprt_add();
}

void chvirprt()
{
    requirePrivilege();
    setOperation(MODE_CHVNTQUE);
    get_queue_list();
}

void lsvirprt()
{
    setOperation(MODE_LSVNTQUE);
    get_queue_list();
}

void rmvntprt()
{
    requirePrivilege();
    setOperation(MODE_RMVNTQUE);
    get_queue_list();
}

void mkbootp()
{
    requirePrivilege();
    setOperation(MODE_MKBOOTP);
    // Pushes the top-menu item named "mkbootp()", the same string as this function's table name.
    pushTopCopy("mkbootp()");
}

void chvntprt()
{
    requirePrivilege();
    // chvntprt and lsvntprt push the same adpt_or_pri_tag page. They differ only in the privilege
    // check and the operation set.
    setOperation(MODE_CHVNTPRT);
    pushTopCopy("adpt_or_pri_tag");
}

void lsvntprt()
{
    setOperation(MODE_LSVNTPRT);
    pushTopCopy("adpt_or_pri_tag");
}

void mkvntprt_add()
{
    // Also reachable by name from the next-function table, so an answered question on top is
    // removed before the start page is pushed.
    dropMessageOnTop();
    pushTopCopy("mkvntprtTopNode");
}

void updvntprts_start()
{
    requirePrivilege();
    // Operation 13 is not a program mode and has no command.
    setOperation(OPERATION_UPDATE_PRINTERS);
    pushTopCopy("updvntprtTopNode");
}

// ---- definition databases --------------------------------------------------------------

void get_transports()
{
    // When the program is not serverless and no server host is decided, the last two transports
    // are cut. The load's result is not used.
    bool serverMissing = !RunsServerless() && DecidedServerHost() == nullptr;
    loadDefinitionTree(InstalledPath("/etc/ddd/bin", "redhat5.b"), msg::GENBadDdd, "BD",
                       "transport_type", serverMissing);
}

void get_printer()
{
    // The printer definition chosen earlier, read from the pdd tag on the page stack.
    const char* name = getNodeValue(pathStack(), "pdd");
    // The path is built before the check so that the error message can show it. A null name gives
    // the directory with an empty file name.
    std::string path = InstalledPath("/etc/pdd/bin", name ? name : "");
    // Checked before reading, so the name cannot reach a file outside the definition directory.
    if (!plainFileName(name)) {
        NLSShow(msg::VNTBadPdd, MESSAGE_ERROR, "BP", nullptr, path.c_str());
        return;
    }
    loadDefinitionTree(path, msg::VNTBadPdd, "BP", "ds_list", false);
}

void get_print_list()
{
    StringVector* names = listPrinterDefinitions();
    // When no definitions are found, nothing is pushed and no message is shown.
    if (names == nullptr || names->count == 0) {
        StringVectorFree(&names);
        return;
    }
    // Only an operation that makes a queue may build this list. Any other operation ends the
    // program.
    if (!CommandDoes(operation(), OBJECT_QUEUE, VERB_MAKE)) {
        StringVectorFree(&names);
        unknownOperation(__LINE__);
    }
    char* title = NLSFormat(msg::GENListPrintersTitle);
    char* prompt = NLSFormat(msg::GENListPrintersPrompt);
    ListNode* list =
        create_list_node(title, prompt, "pdd", "Choose_Printer_Help", 0, int(names->count));
    NLSFree(title);
    NLSFree(prompt);
    if (list == nullptr) {
        StringVectorFree(&names);
        return;
    }
    // Loaded before the loop, which takes each kept name's description out of it.
    ReadDescFile();
    int added = 0;
    for (unsigned i = 0; i < names->count; ++i) {
        const char* name = names->items[i];
        // Keeps names whose first ".b" ends them. For example, "x.b" is kept, while "x.bak" is
        // skipped because ".b" is found at 1, not at 3.
        const char* suffix = std::strstr(name, ".b");
        if (suffix == nullptr || suffix != name + std::strlen(name) - 2)
            continue;
        // The description is freed after the item is set. Without a description, the file name is
        // shown.
        char* description = RemoveDescEntry(name);
        set_list_item(list, added++, description ? description : name, name, name, "",
                      "get_printer()");
        std::free(description);
    }
    // Only kept names are counted, so slots reserved for skipped names are not shown. With none
    // kept, an empty list is still pushed.
    list->no_of_items = added;
    StringVectorFree(&names);
    // Each item's value is the file name, and its next-function get_printer reads it back through
    // the pdd tag.
    NodePtr* node = create_node_ptr(SCLIST, list, "pdd");
    if (node == nullptr) {
        free_list_node(list);
        return;
    }
    pushNode(node);
}

// ---- virtual queues and devices -------------------------------------------------------

void get_queue_list()
{
    static const ListRule rules[] = {
        {MODE_CHVNTQUE, msg::VNTListQueuesChangePrompt, "Change_Queue_Help", "show_que_dev()"},
        {MODE_LSVNTQUE, msg::VNTListQueuesListPrompt, "View_Queue_Help", "show_que_dev()"},
        {MODE_RMVNTQUE, msg::VNTListQueuesRemovePrompt, "Remove_Queue_Help",
         "remove_que_dev_quest()"},
    };
    // Unlike get_device_list, this first removes an answered question from the top.
    dropMessageOnTop();
    // Removal also offers the queues that a killed command left half made.
    StringVector* names =
        CommandDoes(operation(), OBJECT_QUEUE, VERB_REMOVE) ? listRemovableQueues()
                                                            : listVirtualQueues();
    if (names == nullptr || names->count == 0) {
        StringVectorFree(&names);
        // With no queues, a text row under queue_name is pushed instead of a list.
        pushTextRow("queue_name", msg::VNTNoQueuesCreatedYet);
        return;
    }
    // The rule is looked up only once names exist, so an operation without a rule still shows the
    // no-queues text row.
    const ListRule* rule = findRule(rules, sizeof rules / sizeof rules[0], operation());
    if (rule == nullptr) {
        StringVectorFree(&names);
        unknownOperation(__LINE__);
    }
    pushNameList("queue_name", msg::VNTListQueuesTitle, *rule, names);
    StringVectorFree(&names);
}

void get_device_list()
{
    // The font and flash rules have an empty next-function. The queue-making rule sends a chosen
    // device on to get_print_list.
    static const ListRule rules[] = {
        {MODE_CHVNTDEV, msg::VNTListDevicesChangePrompt, "Change_Device_Help", "show_que_dev()"},
        {MODE_LSVNTDEV, msg::VNTListDevicesListPrompt, "View_Device_Help", "show_que_dev()"},
        {MODE_RMVNTDEV, msg::VNTListDevicesRemovePrompt, "Remove_Device_Help",
         "remove_que_dev_quest()"},
        {MODE_MKVNTQUE, msg::VNTListDevicesPrompt, "Choose_Device_Help", "get_print_list()"},
        {OPERATION_DOWNLOAD_FONT, msg::VNTListDevicesPrompt, "Download_Font_Macro_Help", ""},
        {OPERATION_FORMAT_FLASH, msg::VNTListDevicesPrompt, "Format_Flash_Help", ""},
    };
    // Removal also offers what is no device as the commands write it.
    StringVector* names = CommandDoes(operation(), OBJECT_DEVICE, VERB_REMOVE)
                              ? listRemovableDevices()
                              : listVirtualDevices();
    if (names == nullptr || names->count == 0) {
        StringVectorFree(&names);
        pushTextRow("device_name", msg::VNTNoDevicesCreatedYet);
        return;
    }
    // A listed device has its node: one that a reboot took away is made
    // again, and said so.
    for (unsigned i = 0; i < names->count; i++)
        repairDeviceNode(names->items[i]);
    // An operation without a rule ends the program after the names are freed.
    const ListRule* rule = findRule(rules, sizeof rules / sizeof rules[0], operation());
    if (rule == nullptr) {
        StringVectorFree(&names);
        unknownOperation(__LINE__);
    }
    // Pushed without first removing a message from the top.
    pushNameList("device_name", msg::VNTListDevicesTitle, *rule, names);
    StringVectorFree(&names);
}
