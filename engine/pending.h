// Services of the menu engine that start-up, the option interpreter and the
// display-mode layer call. The page stacks, the pending list and the engine's
// switches are kept here already; the navigation, the next-functions, the
// list and change commands and the non-interactive install are not built yet:
// they say so and fail (engine/pending.cpp).
#pragma once

struct NodePtr;
struct NodeList;

// ---- tables ------------------------------------------------------------------
void initValidators();
void initNextFunctions();

// ---- engine state --------------------------------------------------------------
void setDeviceDefinitionRoot(NodePtr* tree);
void setTopMenu(NodePtr* tree);
NodePtr* topMenu();
void setPendingList(NodeList* list);
NodeList* pendingList();
bool hasPending();
void pushPending(NodePtr* node);
NodePtr* popPending();
void setPathStack(NodePtr* stack);
NodePtr* pathStack();
int pathIndex();
void setPathIndex(int index);
NodePtr* currentPathNode();
void setSavedPath(NodePtr* stack);
NodePtr* savedPath();
int savedPathIndex();
void setSavedPathIndex(int index);
int pushNode(NodePtr* node);
NodePtr* popNode();
NodePtr* findChildCopy(NodePtr* menu, const char* name);
NodePtr* currentNode();
bool atRootNode();
void setOperation(int operation);
int operation();
void setChainedMode(unsigned char chained);
void beginBusy();
void endBusy();
void resetBusy();
void setRequestDone(unsigned char done);
unsigned char requestDone();

// ---- steps, loops and actions (not built yet) ------------------------------------
void doNext();
void goBack();
void finishAction();
[[noreturn]] void runMenuLoop();
[[noreturn]] void runPrinterListLoop();
// Runs the next-function of that name ("mkvirdev()" ...).
void runNextFunction(const char* name);
int installFromParameters();
int listPrintServers();
int changePrintServers();
// Sets a field of the node's page; 0 when the value is accepted.
int setNodeValue(NodePtr* node, const char* tag, const char* value);



// Says that what is not built yet, then ends the program with -1.
[[noreturn]] void NotBuiltYet(const char* what);

// ---- printer lists of the data model (not built yet) ------------------------------
int loadPrinterList();
void getPrinterEntries();
void sortAllPrintersByLabel();
