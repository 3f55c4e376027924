// The navigation engine: page stacks, pending list and the steps that walk
// the definition trees. Pages are deep copies of the trees' nodes, so the
// trees never change; a page's record belongs to the stack it is on, pending
// nodes belong to whoever put them there.
#include "engine/navigation.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/next_functions.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "model/printer_load.h"
#include "model/read_nodes.h"
#include "model/show_node.h"
#include "runtime/display.h"
#include "runtime/privilege.h"
#include "runtime/program_exit.h"
#include "runtime/program_mode.h"

namespace {

// One page stack: a MENU whose item array holds the pages, the top index,
// and the NodePtrs handed to pushNode (kept valid until their page goes).
// The vector stays until the exit clean-up (freePageStackShells).
struct Stack {
    // The MENU node whose item array holds the pages; stackMenu gives null unless its kind is
    // MENU, so every operation on a stack whose menu is unset or of another kind does nothing.
    NodePtr* menu = nullptr;
    // Index of the top page; -1 means the stack is empty, and the setters clamp anything lower to
    // -1.
    int top = -1;
    // Indexed like the menu's slots; an entry is null once its shell has been released.
    std::vector<NodePtr*>* shells = nullptr;
};

// Creates the shell vector on first use, so a stack that never has a page pushed allocates
// nothing.
std::vector<NodePtr*>& shellsOf(Stack& s)
{
    if (s.shells == nullptr)
        s.shells = new std::vector<NodePtr*>();
    return *s.shells;
}

// The main menu tree: pages are copies of its nodes, and it is never freed here.
NodePtr* mainTree = nullptr;
// Owned here: replacing it with a different tree frees the old one.
NodePtr* deviceRoot = nullptr;
Stack pathStackState;
Stack savedStackState;
NodeList* pending = nullptr;
// Set when pushPending adds a node, so the next doNext shows that node from the top of the pending
// list instead of popping past it.
unsigned char keepTop = 0;
// While set, popping a page frees only its name and keeps its record (see freeSlot), and going
// back discards the saved stack.
unsigned char copiedPath = 0;
int engineOperation = 0;
unsigned char chained = 0;
// Nesting depth of beginBusy calls; doNext does nothing while it is above zero.
int busy = 0;
unsigned char recheck = 0;
unsigned char promptFirst = 0;
unsigned char actionLoop = 0;
// Filled by doNext just before a function item's next-function runs, in the order second, first,
// third of the item.
FunctionItemArguments itemArguments{0, 0, 0};

MenuNode* stackMenu(const Stack& s)
{
    if (s.menu == nullptr || s.menu->kind != MENU)
        return nullptr;
    return static_cast<MenuNode*>(s.menu->data);
}

// Null for an empty stack (top -1) or a top beyond the menu's item count.
NodePtr* stackTop(const Stack& s)
{
    MenuNode* m = stackMenu(s);
    if (m == nullptr || s.top < 0 || s.top >= m->no_of_items)
        return nullptr;
    return &m->items[s.top];
}

// Frees the NodePtr that was handed in for slot i (its record is the slot's).
void releaseShell(Stack& s, int i)
{
    std::vector<NodePtr*>& shells = shellsOf(s);
    if (i < 0 || size_t(i) >= shells.size() || shells[size_t(i)] == nullptr)
        return;
    NodePtr* shell = shells[size_t(i)];
    shell->data = nullptr;
    free_node_ptr(shell, 0);
    shells[size_t(i)] = nullptr;
}

// Empties slot i: frees its name, and its record unless shared.
void freeSlot(Stack& s, int i, bool keepRecord)
{
    // With keepRecord the record stays with whoever shares it and the slot becomes an EMPTY_NODE;
    // otherwise the slot is freed with its record. Either way the slot's shell is released.
    MenuNode* m = stackMenu(s);
    if (m == nullptr || i < 0 || i >= m->no_of_items)
        return;
    NodePtr& slot = m->items[i];
    if (keepRecord) {
        std::free(slot.name);
        slot = NodePtr{nullptr, EMPTY_NODE, nullptr};
    } else {
        free_node_ptr(&slot, 1);
    }
    releaseShell(s, i);
}

bool isMessage(const NodePtr* node)
{
    return node != nullptr && node->kind == MESSAGE;
}

// "restart()" gives true; a null name, "(" or a name not ending in "()" gives false.
bool endsInParentheses(const char* name)
{
    size_t n = name ? std::strlen(name) : 0;
    return n >= 2 && name[n - 2] == '(' && name[n - 1] == ')';
}

// Takes a pending node out of the list wherever it stands.
void removeFromPending(NodePtr* node)
{
    // Searches from the top down and removes only the first match, shifting the items above it
    // down one and clearing the vacated last slot.
    if (pending == nullptr)
        return;
    for (int i = pending->last; i >= 0; --i)
        if (pending->items[i] == node) {
            for (int j = i; j < pending->last; ++j)
                pending->items[j] = pending->items[j + 1];
            pending->items[pending->last--] = nullptr;
            return;
        }
}

}  // namespace

// ---- trees -------------------------------------------------------------------

void setTopMenu(NodePtr* tree)
{
    mainTree = tree;
}

NodePtr* topMenu()
{
    return mainTree;
}

void setDeviceDefinitionRoot(NodePtr* tree)
{
    // Setting the current tree again does not free it.
    if (deviceRoot != nullptr && deviceRoot != tree)
        free_node_file(deviceRoot);
    deviceRoot = tree;
}

NodePtr* deviceDefinitionRoot()
{
    return deviceRoot;
}

bool hasDeviceDefinitionRoot()
{
    return deviceRoot != nullptr;
}

// ---- page stacks -------------------------------------------------------------

void setPathStack(NodePtr* stack)
{
    pathStackState.menu = stack;
}

NodePtr* pathStack()
{
    return pathStackState.menu;
}

void setPathIndex(int index)
{
    pathStackState.top = index < -1 ? -1 : index;
}

int pathIndex()
{
    return pathStackState.top;
}

void setSavedPath(NodePtr* stack)
{
    savedStackState.menu = stack;
}

NodePtr* savedPath()
{
    return savedStackState.menu;
}

void setSavedPathIndex(int index)
{
    savedStackState.top = index < -1 ? -1 : index;
}

int savedPathIndex()
{
    return savedStackState.top;
}

// Swaps whole stacks, shells included, so each shell vector stays with its pages.
void swapPathStacks()
{
    std::swap(pathStackState, savedStackState);
}

void freePageStackShells()
{
    // Each remaining shell's data is cleared before it is freed, since its record was owned by its
    // slot; run once at exit.
    for (Stack* s : {&pathStackState, &savedStackState}) {
        if (s->shells == nullptr)
            continue;
        for (NodePtr* shell : *s->shells)
            if (shell != nullptr) {
                shell->data = nullptr;  // the record was the slot's
                free_node_ptr(shell, 0);
            }
        delete s->shells;
        s->shells = nullptr;
    }
}

// Returns the new top index, or the unchanged one when the node is null, no menu is set, or
// put_menu_item fails. The shell vector grows to cover the new top, and any shell left at that
// index from an earlier page is released before the new node's is kept.
int pushNode(NodePtr* node)
{
    Stack& s = pathStackState;
    MenuNode* m = stackMenu(s);
    if (node == nullptr || m == nullptr)
        return s.top;
    if (put_menu_item(m, s.top, node) != 0)
        return s.top;
    s.top++;
    std::vector<NodePtr*>& shells = shellsOf(s);
    if (shells.size() <= size_t(s.top))
        shells.resize(size_t(s.top) + 1, nullptr);
    releaseShell(s, s.top);
    shells[size_t(s.top)] = node;
    return s.top;
}

// Returns the page now on top, or null once the stack is empty.
NodePtr* popNode()
{
    Stack& s = pathStackState;
    if (s.top < 0)
        return nullptr;
    freeSlot(s, s.top, copiedPath != 0);
    s.top--;
    return currentPathNode();
}

NodePtr* currentPathNode()
{
    return stackTop(pathStackState);
}

// A pending node, when there is one, takes precedence over the page stack.
NodePtr* currentNode()
{
    if (hasPending())
        return pending->items[pending->last];
    return currentPathNode();
}

// True with exactly one page on the stack.
bool atRootNode()
{
    return pathStackState.top == 0;
}

bool pathIsEmpty()
{
    return pathStackState.top == -1;
}

// ---- pending list -------------------------------------------------------------

void setPendingList(NodeList* list)
{
    pending = list;
}

NodeList* pendingList()
{
    return pending;
}

bool hasPending()
{
    return pending != nullptr && pending->last >= 0;
}

// keepTop is set only when append_node_list reports success (returns 0).
void pushPending(NodePtr* node)
{
    if (pending == nullptr || node == nullptr)
        return;
    if (append_node_list(pending, node) == 0)
        keepTop = 1;
}

void appendPending(NodePtr* node)
{
    if (pending != nullptr && node != nullptr)
        append_node_list(pending, node);
}

// Pops one pending node and returns the next one; when the list runs empty it falls back to the
// top page, showing the Done action while copiedPath is set.
NodePtr* popPending()
{
    if (hasPending())
        pop_node_list(pending);
    if (hasPending())
        return pending->items[pending->last];
    if (copiedPath)
        ShowDoneAction();
    return currentPathNode();
}

NodePtr* topPending()
{
    return hasPending() ? pending->items[pending->last] : nullptr;
}

// Shows the top page, not a pending node that may remain.
void dropPendingTop()
{
    if (hasPending())
        free_node_ptr(pop_node_list(pending), 0);
    ShowNode(currentPathNode());
}

void setKeepPendingTop(unsigned char keep)
{
    keepTop = keep;
}

unsigned char keepPendingTop()
{
    return keepTop;
}

// ---- lookups -----------------------------------------------------------------

const char* nextNameOf(const NodePtr* node)
{
    if (node == nullptr || node->data == nullptr)
        return nullptr;
    switch (node->kind) {
    case MENU:
        return static_cast<const MenuNode*>(node->data)->next;
    case SCLIST:
    case DYNLIST: {
        auto* list = static_cast<const ListNode*>(node->data);
        if (list->items == nullptr || list->current < 0 || list->current >= list->no_of_items)
            return nullptr;
        return list->items[list->current].next_ptr;
    }
    case STRING:
        return static_cast<const StringNode*>(node->data)->next;
    case NUMBER:
        return static_cast<const NumberNode*>(node->data)->next;
    case MESSAGE:
        return static_cast<const MessageNode*>(node->data)->extra;
    default:
        return nullptr;
    }
}

// Only direct children are searched, and the first match is returned as a copy so that pushing it
// leaves the tree unchanged.
NodePtr* findChildCopy(NodePtr* menu, const char* name)
{
    if (menu == nullptr || name == nullptr || menu->kind != MENU || menu->data == nullptr)
        return nullptr;
    auto* m = static_cast<MenuNode*>(menu->data);
    for (int i = 0; i < m->no_of_items; ++i)
        if (m->items[i].name != nullptr && compare_strings(m->items[i].name, name) == 0)
            return copy_node_ptr(&m->items[i]);
    return nullptr;
}

// Depth-first: an item's own name is checked before its submenu. Returns the tree's node itself,
// not a copy.
NodePtr* findNodeBySubstring(NodePtr* menu, const char* text)
{
    if (menu == nullptr || text == nullptr || menu->kind != MENU || menu->data == nullptr)
        return nullptr;
    auto* m = static_cast<MenuNode*>(menu->data);
    for (int i = 0; i < m->no_of_items; ++i) {
        NodePtr* item = &m->items[i];
        if (item->name != nullptr && std::strstr(item->name, text) != nullptr)
            return item;
        if (item->kind == MENU) {
            NodePtr* found = findNodeBySubstring(item, text);
            if (found != nullptr)
                return found;
        }
    }
    return nullptr;
}

// ---- steps -------------------------------------------------------------------

FunctionItemArguments functionItemArguments()
{
    return itemArguments;
}

void doNext()
{
    NodePtr* node = currentNode();
    if (busy > 0)
        return;
    HideDoneAction();
    HideAcceptAction();
    HideApplyAction();

    // Pending nodes other than messages are consumed before the node's own next name is followed.
    if (hasPending() && node != nullptr && !isMessage(node)) {
        if (keepTop) {
            keepTop = 0;
            node = topPending();
        } else {
            node = popPending();
        }
        if (node != nullptr && node->kind == FUNCTION_ITEM && node->data != nullptr) {
            auto* item = static_cast<FunctionItem*>(node->data);
            // Taken off the list before its function runs, so that whatever the function pushes
            // becomes the new pending top.
            removeFromPending(node);
            NextFunction fn = findNextFunction(item->function);
            if (fn != nullptr) {
                itemArguments = FunctionItemArguments{item->second, item->first, item->third};
                fn();
            }
            node = currentNode();
        }
    } else {
        // Values are committed before the next name is resolved.
        if (node != nullptr)
            commitNodeValues(node);
        const char* name = nextNameOf(node);
        if (endsInParentheses(name)) {
            NextFunction fn = findNextFunction(name);
            if (fn != nullptr)
                fn();
        } else if (name != nullptr) {
            // The device definitions are searched before the main tree, so a device page shadows a
            // main page of the same name.
            NodePtr* copy = findChildCopy(deviceRoot, name);
            if (copy == nullptr)
                copy = findChildCopy(mainTree, name);
            if (copy != nullptr)
                pushNode(copy);
        }
        node = currentNode();
    }

    // Cancel is offered only above the root page; messages are never drawn here.
    if (pathStackState.top > 0 && node != nullptr && !isMessage(node))
        ShowCancelAction();
    if (node != nullptr && !isMessage(node))
        ShowNode(node);
}

void goBack()
{
    resetBusy();
    HideDoneAction();
    HideAcceptAction();
    HideApplyAction();
    keepTop = 0;

    NodePtr* node = nullptr;
    if (hasPending()) {
        // The top pending node's values are reverted before it is popped; messages then exposed on
        // the list are skipped too.
        revertNodeValues(topPending());
        node = popPending();
        while (hasPending() && isMessage(topPending()))
            node = popPending();
        // A message left on the page stack below the pending nodes has been
        // answered with them.
        if (!hasPending()) {
            while (pathStackState.top > 0 && isMessage(currentPathNode()))
                popNode();
            node = currentPathNode();
        }
    } else if (pathStackState.top >= 0) {
        // Any messages under the popped page go with it; Cancel is hidden once the stack is down
        // to the root or empty.
        popNode();
        while (isMessage(currentPathNode()))
            popNode();
        if (pathStackState.top <= 0)
            HideCancelAction();
        else
            ShowCancelAction();
        if (copiedPath)
            discardSavedPath();
        node = currentPathNode();
    }
    if (node != nullptr)
        ShowNode(node);
}

void finishAction()
{
    // Outside chained mode, finishing an action ends the program with status 0.
    if (!chained)
        ProgramExit(0);
    int mode = GetDisplayMode();
    // Unwinding to the root runs silently so the intermediate pages are not drawn, then the
    // previous display mode comes back.
    SetDisplayMode(DISPLAY_SILENT);
    while (pathStackState.top > 0)
        goBack();
    SetDisplayMode(mode);
    setOperation(programIndex());
    HideCancelAction();
}

// Never returns: a node status of 1 goes forward, any other status goes back. promptFirst is set
// only for the first input.
void runMenuLoop()
{
    ShowNode(currentNode());
    promptFirst = 1;
    for (;;) {
        WaitPageInput();
        if (GetNodeStatus() == 1)
            doNext();
        else
            goBack();
        promptFirst = 0;
    }
}

// Never returns; the printer screen is redrawn after each input.
void runPrinterListLoop()
{
    // Adding and removing change the server's shared list: privileged
    // users only.
    if (IsPrivileged()) {
        EnableRemovePrinterKey();
        EnableAddPrinterKey();
    }
    EnableRefreshPrinterKey();
    for (;;) {
        WaitPrinterListInput();
        refreshPrinterScreen(0);
    }
}

// ---- switches -----------------------------------------------------------------

void setCopiedPathActive(unsigned char active)
{
    copiedPath = active;
}

unsigned char copiedPathActive()
{
    return copiedPath;
}

void discardSavedPath()
{
    copiedPath = 0;
    Stack& s = savedStackState;
    // Every slot is freed with its record, from the top down.
    for (int i = s.top; i >= 0; --i)
        freeSlot(s, i, false);
    s.top = -1;
}

void setChainedMode(unsigned char on)
{
    chained = on;
}

unsigned char chainedMode()
{
    return chained;
}

void setOperation(int op)
{
    engineOperation = op;
    // The validator is kept on the same operation.
    setValidatorOperation(op);
}

int operation()
{
    return engineOperation;
}

void beginBusy()
{
    // Calls nest: Accept stays disabled until as many endBusy calls bring the count back to zero.
    busy++;
    DisableAcceptAction();
}

void endBusy()
{
    // Extra calls at zero are ignored, so the count never goes negative.
    if (busy > 0) {
        busy--;
        if (busy == 0)
            EnableAcceptAction();
    }
}

void resetBusy()
{
    // Clears any nesting at once; goBack relies on this.
    busy = 0;
    EnableAcceptAction();
}

int busyDepth()
{
    return busy;
}

void setFieldRecheck(unsigned char on)
{
    recheck = on;
}

unsigned char fieldRecheck()
{
    return recheck;
}

void setFirstPrompt(unsigned char on)
{
    promptFirst = on;
}

unsigned char firstPrompt()
{
    return promptFirst;
}

void setPrinterActionLoop(unsigned char on)
{
    actionLoop = on;
}

unsigned char printerActionLoop()
{
    return actionLoop;
}

