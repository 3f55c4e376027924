// The menu engine as far as start-up and the command forms need it now: the
// page stack, the pending list, the top menu and the engine's switches are
// kept; every step, loop, next-function and command body that is not built
// yet says so and fails. The definitions are weak so that the engine's own
// files replace them one by one.
#include "engine/pending.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/nodes.h"
#include "runtime/nls.h"
#include "runtime/privilege.h"
#include "runtime/program_exit.h"
#include "runtime/program_mode.h"

#define SEAM __attribute__((weak))

namespace {
NodePtr* deviceRoot = nullptr;
NodePtr* mainTree = nullptr;
NodeList* pending = nullptr;
NodePtr* pathStackNode = nullptr;
NodePtr* savedPathNode = nullptr;
int savedIndex = -1;
std::vector<NodePtr*>* stack = nullptr;
int engineOperation = 0;
unsigned char chainedMode = 0;
int busy = 0;
unsigned char answered = 0;

std::vector<NodePtr*>& pages()
{
    if (stack == nullptr)
        stack = new std::vector<NodePtr*>();
    return *stack;
}

void free_tree(NodePtr* tree)
{
    if (tree == nullptr)
        return;
    free_menu_node(static_cast<MenuNode*>(tree->data), 0);
    tree->data = nullptr;
    free_node_ptr(tree, 0);
}
}  // namespace

SEAM void NotBuiltYet(const char* what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s is not available yet.\n", ProgramName(), what);
    ProgramExit(-1);
}

SEAM void initValidators() {}
SEAM void initNextFunctions() {}

SEAM void setDeviceDefinitionRoot(NodePtr* tree)
{
    if (deviceRoot != nullptr && deviceRoot != tree)
        free_tree(deviceRoot);
    deviceRoot = tree;
}

SEAM void setTopMenu(NodePtr* tree)
{
    mainTree = tree;
}

SEAM NodePtr* topMenu()
{
    return mainTree;
}

SEAM void setPendingList(NodeList* list)
{
    pending = list;
}

SEAM NodeList* pendingList()
{
    return pending;
}

SEAM bool hasPending()
{
    return pending != nullptr && pending->last >= 0;
}

SEAM void pushPending(NodePtr* node)
{
    if (pending != nullptr && node != nullptr)
        append_node_list(pending, node);
}

SEAM NodePtr* popPending()
{
    if (hasPending())
        pop_node_list(pending);
    if (hasPending())
        return pending->items[pending->last];
    return currentPathNode();
}

SEAM void setPathStack(NodePtr* s)
{
    pathStackNode = s;
}

SEAM NodePtr* pathStack()
{
    return pathStackNode;
}

SEAM int pathIndex()
{
    return (int)pages().size() - 1;
}

SEAM void setPathIndex(int index)
{
    while (pathIndex() > index && index >= -1)
        popNode();
}

SEAM NodePtr* currentPathNode()
{
    return pages().empty() ? nullptr : pages().back();
}

SEAM void setSavedPath(NodePtr* s)
{
    savedPathNode = s;
}

SEAM NodePtr* savedPath()
{
    return savedPathNode;
}

SEAM int savedPathIndex()
{
    return savedIndex;
}

SEAM void setSavedPathIndex(int index)
{
    savedIndex = index;
}

SEAM int pushNode(NodePtr* node)
{
    if (node != nullptr)
        pages().push_back(node);
    return pathIndex();
}

SEAM NodePtr* popNode()
{
    if (!pages().empty()) {
        free_node_ptr(pages().back(), 0);
        pages().pop_back();
    }
    return currentPathNode();
}

SEAM NodePtr* findChildCopy(NodePtr* menu, const char* name)
{
    if (menu == nullptr || menu->kind != MENU || menu->data == nullptr || name == nullptr)
        return nullptr;
    auto* m = static_cast<MenuNode*>(menu->data);
    for (int i = 0; i < m->no_of_items; i++)
        if (m->items[i].name != nullptr && std::strcmp(m->items[i].name, name) == 0)
            return copy_node_ptr(&m->items[i]);
    return nullptr;
}

SEAM NodePtr* currentNode()
{
    if (hasPending())
        return pending->items[pending->last];
    return currentPathNode();
}

SEAM bool atRootNode()
{
    return pages().size() == 1;
}

SEAM void setOperation(int op)
{
    engineOperation = op;
    setValidatorOperation(op);
}

SEAM int operation()
{
    return engineOperation;
}

SEAM void setChainedMode(unsigned char chained)
{
    chainedMode = chained;
}

SEAM void beginBusy()
{
    busy++;
}

SEAM void endBusy()
{
    if (busy > 0)
        busy--;
}

SEAM void resetBusy()
{
    busy = 0;
}

SEAM void setRequestDone(unsigned char done)
{
    answered = done;
}

SEAM unsigned char requestDone()
{
    return answered;
}

SEAM void doNext()
{
    NotBuiltYet("the menu engine's forward step");
}

SEAM void goBack()
{
    NotBuiltYet("the menu engine's backward step");
}

SEAM void finishAction()
{
    // The debug clean-up empties the page stack through this in chained mode.
    if (chainedMode) {
        while (pathIndex() > 0)
            popNode();
        return;
    }
    NotBuiltYet("the end of an action");
}

SEAM void runMenuLoop()
{
    NotBuiltYet("the menu loop");
}

SEAM void runPrinterListLoop()
{
    NotBuiltYet("the printer-list loop");
}

namespace {

// The privileged check of the next-functions: message 350 and -1.
void require_privilege()
{
    if (!IsPrivileged()) {
        NLSShow(msg::GENNotPrivileged, MESSAGE_ERROR, "NP", nullptr, ProgramName());
        ProgramExit(-1);
    }
}

// Pushes a copy of the main tree's item of that name.
void push_tree_item(const char* item)
{
    NodePtr* copy = findChildCopy(topMenu(), item);
    if (copy != nullptr)
        pushNode(copy);
}

}  // namespace

// The next-functions that start the commands' forms; every other one is not
// built yet.
SEAM void runNextFunction(const char* name)
{
    std::string n = name ? name : "";
    if (n == "lsvntprt()") {
        setOperation(1);
        push_tree_item("adpt_or_pri_tag");
    } else if (n == "chvntprt()") {
        require_privilege();
        setOperation(2);
        push_tree_item("adpt_or_pri_tag");
    } else if (n == "mkvirdev()") {
        require_privilege();
        setOperation(4);
        push_tree_item("device_name");
    } else if (n == "mkvntprt()") {
        require_privilege();
        setOperation(8);
        push_tree_item("mkvntprtTopNode");
    } else if (n == "mkbootp()") {
        require_privilege();
        setOperation(12);
        push_tree_item("mkbootp()");
    } else {
        std::string what = "the next-function " + n;
        NotBuiltYet(what.c_str());
    }
}

SEAM int installFromParameters()
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: installing from the command line is not available yet.\n",
                 ProgramName());
    return -1;
}

SEAM int listPrintServers()
{
    std::fprintf(stderr, "%s: listing print servers is not available yet.\n", ProgramName());
    return -1;
}

SEAM int changePrintServers()
{
    std::fprintf(stderr, "%s: changing print servers is not available yet.\n", ProgramName());
    return -1;
}

SEAM int setNodeValue(NodePtr* node, const char* tag, const char* value)
{
    std::fprintf(stderr, "%s: setting form fields is not available yet.\n", ProgramName());
    return -1;
}

SEAM int loadPrinterList()
{
    std::fprintf(stderr, "%s: loading the printer list is not available yet.\n", ProgramName());
    return -1;
}

SEAM void getPrinterEntries()
{
    NotBuiltYet("loading the printer entries");
}

SEAM void sortAllPrintersByLabel()
{
    NotBuiltYet("sorting the printer list");
}
