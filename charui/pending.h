// Services of the character front end that start-up and the display-mode
// layer call. The start, the terminal check, the terminal restore and the
// key read are built (charui/start.cpp, charui/terminal.cpp); the pages,
// keys, input loops and panels are not yet (charui/pending.cpp).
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

void init_char_application(int* argc, char** argv);
void startCharInterface(int argc, char** argv);
void endCharInterface();
int readKey();

void showMenuPage(MenuNode* menu);
void showHelpPage(StringVector* help);
void showListPage(ListNode* list);
void showStringPage(StringNode* node);
void showNumberPage(NumberNode* node);
void showMessagePage(MessageNode* message);
void showTextPage(TextRow* row);
void showPanelPage();
void showPrinterListPage(NodeList* printers);
void showOutputPage(NodePtr* node);

void enableCancelKey();
void disableCancelKey();
void enableAcceptKey();
void disableAcceptKey();
void enableDoneKey();
void disableDoneKey();
void enableApplyKey();
void disableApplyKey();
void enableAddPrinterKey();
void disableAddPrinterKey();
void enableRemovePrinterKey();
void enableRefreshPrinterKey();

void waitForChoice();
void waitForPrinterChoice();
void openPrinterPanel();
void closePrinterPanel();
