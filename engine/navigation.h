// The navigation engine: the main menu tree and the device-definition root,
// the page stack and the saved page stack, the pending list, the operation in
// progress and the engine's switches; the forward and backward steps, the end
// of an action and the character front end's two main loops.
#pragma once

// The request-answered byte of the list and change commands lives with the
// printer callbacks that set it.
#include "model/printer_callbacks.h"

struct NodePtr;
struct NodeList;

// Operation numbers: 0 to 12 are the program modes; these have no command.
constexpr int OPERATION_UPDATE_PRINTERS = 13;
constexpr int OPERATION_DOWNLOAD_FONT = 14;
constexpr int OPERATION_FORMAT_FLASH = 15;

// ---- trees -------------------------------------------------------------------
void setTopMenu(NodePtr* tree);
NodePtr* topMenu();
// Frees the previous root (a tree of read_node_file) and keeps the new one.
void setDeviceDefinitionRoot(NodePtr* tree);
NodePtr* deviceDefinitionRoot();
bool hasDeviceDefinitionRoot();

// ---- page stacks -------------------------------------------------------------
// The stacks are MENU nodes used as arrays of slots; the top index is kept
// apart from the menu's item count.
void setPathStack(NodePtr* stack);
NodePtr* pathStack();
void setPathIndex(int index);
int pathIndex();
void setSavedPath(NodePtr* stack);
NodePtr* savedPath();
void setSavedPathIndex(int index);
int savedPathIndex();
// Exchanges the page stack and the saved page stack (with their top indexes).
void swapPathStacks();
// Exit clean-up, after the pages are popped and the stacks freed: frees the
// kept NodePtrs of pages still stacked and the bookkeeping of both stacks.
void freePageStackShells();

// Puts the node above the current top; the record belongs to the stack from
// then on. The NodePtr passed stays valid until its page is popped. Returns
// the new top index; a null node is not pushed.
int pushNode(NodePtr* node);
// Frees the top page (only its name while the copied-path flag is set) and
// returns the new top, or null.
NodePtr* popNode();
NodePtr* currentPathNode();
// The node being shown: the pending top, else the page stack's top.
NodePtr* currentNode();
bool atRootNode();
bool pathIsEmpty();

// ---- pending list -------------------------------------------------------------
void setPendingList(NodeList* list);
NodeList* pendingList();
bool hasPending();
// Appends and keeps the node as the pending top for the next forward step.
void pushPending(NodePtr* node);
void appendPending(NodePtr* node);
// Drops the pending top (not freed) and returns what comes to the top.
NodePtr* popPending();
NodePtr* topPending();
// Pops and frees the pending top, then shows the page stack's top.
void dropPendingTop();
void setKeepPendingTop(unsigned char keep);
unsigned char keepPendingTop();

// ---- lookups -----------------------------------------------------------------
// The node's next name by kind (a question's extra text), or null.
const char* nextNameOf(const NodePtr* node);
// A deep copy of the menu's first direct item of exactly that name, or null.
NodePtr* findChildCopy(NodePtr* menu, const char* name);
// Depth-first: the first item whose name contains text (not a copy).
NodePtr* findNodeBySubstring(NodePtr* menu, const char* text);

// ---- steps and loops ------------------------------------------------------------
void doNext();
void goBack();
void finishAction();
[[noreturn]] void runMenuLoop();
[[noreturn]] void runPrinterListLoop();

// The integers of the function item whose next-function runs now, in the
// order the function takes them: command (the item's second int), group
// (first) and index (third).
struct FunctionItemArguments {
    int command;
    int group;
    int index;
};
FunctionItemArguments functionItemArguments();

// ---- switches -----------------------------------------------------------------
void setCopiedPathActive(unsigned char active);
unsigned char copiedPathActive();
// Clears the copied-path flag and frees every page of the saved page stack.
void discardSavedPath();
void setChainedMode(unsigned char chained);
unsigned char chainedMode();
// Sets the operation in progress and the validators' copy of it.
void setOperation(int operation);
int operation();
void beginBusy();
void endBusy();
void resetBusy();
int busyDepth();
void setFieldRecheck(unsigned char on);
unsigned char fieldRecheck();
void setFirstPrompt(unsigned char on);
unsigned char firstPrompt();
void setPrinterActionLoop(unsigned char on);
unsigned char printerActionLoop();
