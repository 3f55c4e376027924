// The character front end: its start, the terminal's set-up and restore,
// the pages by node kind, the switchable actions and the two prompt loops.
// The program reaches them through the operations table that
// RegisterCharFrontEnd fills (charui/front_end_table.cpp).
#pragma once

struct MenuNode;
struct ListNode;
struct StringNode;
struct NumberNode;
struct MessageNode;
struct TextRow;
struct NodePtr;
struct NodeList;
struct StringVector;

// Registers the character front end's operations table (runtime/display.h).
void RegisterCharFrontEnd();

// ---- start and terminal --------------------------------------------------------
void init_char_application(int* argc, char** argv);
// Full screen (with the window-change handling) on a usable terminal,
// else line mode.
void startCharInterface(int argc, char** argv);
// Restores the terminal and ends the line.
void endCharInterface();
// One key (raw for the read, the mode as before afterwards); a negative
// value for a key's escape sequence or the end of input (terminal.h).
int readKey();

// ---- pages ------------------------------------------------------------------------
void showMenuPage(MenuNode* menu);
void showHelpPage(StringVector* help);
void showListPage(ListNode* list);
void showStringPage(StringNode* node);
void showNumberPage(NumberNode* node);
void showMessagePage(MessageNode* message);
void showTextPage(TextRow* row);
void showOutputPage(NodePtr* node);
void showPanelPage();
void showPrinterListPage(NodeList* printers);
// A message under the page on view while a long step runs; the next page
// replaces it.
void showWorkingMessage(const char* text);

// ---- actions -------------------------------------------------------------------------
void enableForwardKey();
void disableForwardKey();
void enableBackwardKey();
void disableBackwardKey();
void enableApplyKey();
void disableApplyKey();
void enableLockPanelKey();
void disableLockPanelKey();
void enableUnlockPanelKey();
void disableUnlockPanelKey();
void enableResetPrintServerKey();
void disableResetPrintServerKey();
void enableResetPrinterKey();
void disableResetPrinterKey();
void enableAddPrinterKey();
void disableAddPrinterKey();
void enableRemovePrinterKey();
void disableRemovePrinterKey();
void enableRefreshPrinterKey();
void disableRefreshPrinterKey();
void enableNumberedItemKey();
void disableNumberedItemKey();
void enableCancelKey();
void disableCancelKey();
void enableAcceptKey();
void disableAcceptKey();
void enableDoneKey();
void disableDoneKey();

// ---- prompts ---------------------------------------------------------------------------
// The prompt of node pages: returns when an entry was accepted.
void waitForChoice();
// The prompt of the printer list, the operator panel and the full
// manager's help screen.
void waitForPrinterChoice();
void openPrinterPanel();
void closePrinterPanel();
