// Message pages by kind (information, questions, errors), the output page
// of a failed command and the message shown while a long step runs.
#include <string>

#include "charui/charui.h"
#include "charui/keys.h"
#include "charui/pages.h"
#include "charui/paging.h"
#include "charui/layout.h"
#include "charui/message_area.h"
#include "charui/screen.h"
#include "model/nodes.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/string_vector.h"

namespace {

// "Press Return to Continue." as a bracketed line, then one key.
void pressReturn()
{
    char* text = NLSFormat(msg::GENPressReturn);
    printLine(text ? text : "", LINE_BRACKETED);
    NLSFree(text);
    readKey();
}

void showInformation(MessageNode* message)
{
    message->text = NLSResolve(message->text, 1);
    printLine(message->text, LINE_PLAIN);
    newLine();
    pressReturn();
}

void showQuestion(MessageNode* message)
{
    clearActionMask();
    setActionEnabled(ACTION_REDRAW, true);
    setActionEnabled(ACTION_EXIT, true);
    setActionEnabled(ACTION_YES, true);
    if (message->kind == MESSAGE_QUESTION)
        setActionEnabled(ACTION_NO, true);
    clearItemMap();
    drawHeader("", false);
    skipToHalfScreen();
    drawMessageText(message);
    drawPageBottom(shownPageNode());
}

// An error page nests on the page in which it arose: that page's keys,
// window and numbers come back when it is answered.
void showError(MessageNode* message)
{
    unsigned mask = actionMask();
    PageWindow window = pageWindow();
    int count = itemMap().count();
    itemMap().entries[0] = 0;
    clearActionMask();
    resetPageWindow();
    disableNumberedItemKey();
    setActionEnabled(ACTION_REDRAW, true);
    setActionEnabled(ACTION_EXIT, true);
    setActionEnabled(ACTION_OK, true);
    drawHeader("", false);
    skipToHalfScreen();
    drawMessageText(message);
    drawPageBottom(shownPageNode());
    waitForChoice();
    setActionMask(mask);
    pageWindow() = window;
    itemMap().entries[0] = count;
}

}  // namespace

void drawMessageText(MessageNode* message)
{
    message->text = NLSResolve(message->text, 1);
    printLine(message->text, LINE_PLAIN);
}

void showMessagePage(MessageNode* message)
{
    if (message == nullptr)
        return;
    switch (message->kind) {
    case MESSAGE_INFO:
        // On the printer screens the message goes under the list.
        if (!keepInMessageArea(message))
            showInformation(message);
        break;
    case MESSAGE_CONFIRM:
    case MESSAGE_QUESTION: showQuestion(message); break;
    case MESSAGE_ERROR: showError(message); break;
    default: break;
    }
}

void showOutputPage(NodePtr* node)
{
    auto* lines = node ? static_cast<StringVector*>(node->data) : nullptr;
    for (unsigned i = 0; lines != nullptr && i < lines->count; ++i)
        printLine(lines->items[i], LINE_PLAIN);
    if (cursorColumn() != 0)
        newLine();
    pressReturn();
}

// The line is left open: a line end on the screen's last line would
// scroll the page.
void showWorkingMessage(const char* text)
{
    std::string line = text != nullptr ? text : "";
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (cursorColumn() != 0)
        newLine();
    printLine(line.c_str(), LINE_PLAIN);
    writeText("", true);
}
