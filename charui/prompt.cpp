// The prompt of node pages: the edit buffer, the character checks, Enter,
// and the loop that reads the entry in raw mode.
#include "charui/prompt.h"

#include <cctype>
#include <cstdlib>

#include "charui/charui.h"
#include "charui/keys.h"
#include "charui/pages.h"
#include "charui/paging.h"
#include "charui/screen.h"
#include "charui/terminal.h"
#include "engine/navigation.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/privilege.h"
#include "runtime/program_exit.h"

namespace {

// The index chosen by the last number typed on the panel page or the printer list, -1 while
// nothing is chosen; selectNumberedItem sets it and the printer prompt's closing step reads and
// clears it.
int selected = -1;
// The number typed on the printer list, kept beside its list index so that the printer can be
// looked up again by number.
unsigned selectedPrinter = 0;

// Counts the decimal digits of n's magnitude, at least one: 0 gives 1, 9 gives 1, 120 gives 3.
int digitsOf(int n)
{
    int digits = 1;
    for (n = n < 0 ? -n : n; n >= 10; n /= 10)
        ++digits;
    return digits;
}

// Page kinds whose entry is the number of a displayed item rather than a value.
bool selectsByNumber(int kind)
{
    return kind == MENU || kind == SCLIST || kind == DYNLIST || kind == PANEL || kind == PRINTERS;
}

// Whether the prompt of this page reads an entry: not while a node put on
// the pending list waits to be shown (a field that failed its check before
// its menu was drawn). A page is never passed over otherwise, so that no
// step forward is taken without an answer; a question or an error always
// waits for its answer.
bool readsInput(const NodePtr* node)
{
    if (node->kind == MESSAGE)
        return true;
    return !(keepPendingTop() && hasPending());
}

}  // namespace

int selectedIndex()
{
    return selected;
}

void setSelectedIndex(int index)
{
    selected = index;
}

unsigned selectedPrinterNumber()
{
    return selectedPrinter;
}

// Characters outside 1 to 255 are refused before isdigit sees them. On a question only the Yes and
// No letters pass; on a confirmation only Yes does.
bool validForNode(NodePtr* node, int c)
{
    if (node == nullptr || c <= 0 || c > 255)
        return false;
    switch (node->kind) {
    case MENU:
    case SCLIST:
    case DYNLIST:
    case PANEL:
    case PRINTERS:
        return std::isdigit(c) != 0;
    case STRING: {
        auto* field = static_cast<StringNode*>(node->data);
        return field != nullptr && charAllowed(c, field->valid_type, field->includeCharSet,
                                               field->excludeCharSet);
    }
    case NUMBER:
        return charAllowed(c, CHAR_DIGIT, nullptr, nullptr);
    case MESSAGE: {
        auto* message = static_cast<MessageNode*>(node->data);
        if (message == nullptr)
            return false;
        if (message->kind == MESSAGE_QUESTION)
            return c == actionLetter(ACTION_YES) || c == actionLetter(ACTION_NO);
        if (message->kind == MESSAGE_CONFIRM)
            return c == actionLetter(ACTION_YES);
        return false;
    }
    default:
        return false;
    }
}

// An action letter may only stand alone. If the entry's single character is valid input, the next
// one must be too. If it is an action letter, nothing more is accepted. On a menu, "1" then "2" is
// taken, but an action letter followed by "2" is refused.
bool acceptsKey(NodePtr* node, int c, const std::string& buffer)
{
    if (buffer.empty())
        return actionForKey(c) != 0 || validForNode(node, c);
    if (buffer.size() == 1) {
        if (validForNode(node, (unsigned char)buffer[0]))
            return validForNode(node, c);
        if (actionForKey((unsigned char)buffer[0]) != 0)
            return false;
    }
    return validForNode(node, c);
}

// Number pages allow as many digits as the item count has, so 12 items give 2 cells. String and
// number fields allow their own length, and any other kind, or a null node, allows 3.
int fieldWidth(NodePtr* node)
{
    if (node == nullptr)
        return 3;
    switch (node->kind) {
    case MENU:
    case SCLIST:
    case DYNLIST:
        return digitsOf(itemMap().count());
    case STRING:
        return node->data ? static_cast<StringNode*>(node->data)->max_length : 0;
    case NUMBER:
        return node->data ? static_cast<NumberNode*>(node->data)->width : 0;
    default:
        return 3;
    }
}

// A string or number field starts its entry with its current text, so Enter alone offers that
// value again.
std::string newEditBuffer(NodePtr* node)
{
    if (node != nullptr && node->kind == STRING && node->data != nullptr) {
        const char* value = static_cast<StringNode*>(node->data)->current;
        return value ? value : "";
    }
    if (node != nullptr && node->kind == NUMBER && node->data != nullptr) {
        const char* value = static_cast<NumberNode*>(node->data)->value_text;
        return value ? value : "";
    }
    return std::string();
}

// Non-numeric text reads as 0 through atoi. itemWithNumber turns the shown number into an index,
// and a negative index means no item has that number.
bool selectNumberedItem(const std::string& text, NodePtr* node)
{
    int number = std::atoi(text.c_str());
    int i = itemMap().itemWithNumber(number);
    if (i < 0 || node == nullptr)
        return false;
    switch (node->kind) {
    case MENU: {
        auto* menu = static_cast<MenuNode*>(node->data);
        if (menu == nullptr || i >= menu->no_of_items)
            return false;
        pushPending(&menu->items[i]);
        return true;
    }
    case SCLIST:
    case DYNLIST: {
        auto* list = static_cast<ListNode*>(node->data);
        if (list == nullptr || i >= list->no_of_items)
            return false;
        list->current = i;
        return true;
    }
    // The panel page stores the index plus one, while the printer list stores the index itself
    // together with the typed number.
    case PANEL:
        selected = i + 1;
        return true;
    case PRINTERS:
        selected = i;
        selectedPrinter = unsigned(number);
        return true;
    default:
        return false;
    }
}

// A one-character entry is first tried as an action letter. An answer (ACTION_YES or above) ends
// the prompt, while another enabled action empties the entry and the prompt goes on.
bool acceptEntry(std::string& buffer, NodePtr* node)
{
    int action = 0;
    if (buffer.size() == 1) {
        action = setWhichAction((unsigned char)buffer[0], node);
        if (action >= ACTION_YES)
            return true;
        if (action != 0) {
            buffer.clear();
            return false;
        }
    }
    if (node != nullptr && selectsByNumber(node->kind)) {
        if (selectNumberedItem(buffer, node)) {
            SetNodeStatus(1);
            setFieldRecheck(0);
            return true;
        }
    } else if (node != nullptr && (node->kind == STRING || node->kind == NUMBER)) {
        if (checkEnteredValue(node, node->kind, buffer.c_str())) {
            if (runNodeValidator(node, node->kind)) {
                SetNodeStatus(1);
                setFieldRecheck(0);
                return true;
            }
        } else {
            // A value that fails its check is replaced by the field's current value. Every path
            // that falls through here rings the bell.
            buffer = newEditBuffer(node);
        }
    }
    ringBell();
    return false;
}

bool takePromptKey(PromptEntry& entry, int c, bool printerPrompt, NodePtr* (*pageNode)())
{
    if (c == INPUT_REDRAW) {
        entry.node = pageNode();
        redrawCurrentPage(entry.node, true);
        writeText(entry.buffer, true);
        return false;
    }
    if (c == INPUT_SEQUENCE) {
        ringBell();
        return false;
    }
    // The end of input ends the program here and does not return to the prompt.
    if (c == INPUT_ENDED)
        ProgramExit(endOfInputStatus());
    // A node page ends its line before the entry is checked. The printer prompt ends the line only
    // on refusal, so an accepted number leaves the list where it stands.
    if (c == '\r' || c == '\n') {
        if (!printerPrompt)
            newLine();
        if (acceptEntry(entry.buffer, entry.node))
            return true;
        if (printerPrompt)
            newLine();
        entry.node = pageNode();
        redrawCurrentPage(entry.node, false);
        writeText(entry.buffer, true);
        return false;
    }
    if (c == entry.erase) {
        if (entry.buffer.empty()) {
            ringBell();
        } else {
            eraseLastCharacter();
            entry.buffer.pop_back();
        }
        return false;
    }
    // The entry never grows past width. A refused DEL (127) is dropped without the bell.
    if (int(entry.buffer.size()) >= entry.width || !acceptsKey(entry.node, c, entry.buffer)) {
        if (c != 127)
            ringBell();
        return false;
    }
    entry.buffer += char(c);
    writeText(std::string(1, char(c)), true);
    return false;
}

bool promptReadsInput(const NodePtr* node)
{
    return readsInput(node);
}

void waitForChoice()
{
    // Nothing is read while a node waits on the pending list; the caller then shows that node
    // first.
    NodePtr* node = shownPageNode();
    // With no page left to show there is nothing to answer: the user has
    // gone back past the first page.
    if (node == placeholderNode() && openHelpLines() == nullptr)
        ProgramExit(0);
    if (!readsInput(node))
        return;
    PromptEntry entry{node, newEditBuffer(node), fieldWidth(node), 0};
    writeText(entry.buffer, true);
    entry.erase = setRawMode();
    // Keys are taken one by one until Enter is accepted.
    while (!takePromptKey(entry, nextInputCharacter(true), false, shownPageNode)) {
    }
    // After a question or confirmation is answered, the action mask is reset.
    if (entry.node->kind == MESSAGE)
        resetActionMask();
    // Raw mode ends before the Forward and Backward keys are turned off, and the next page sets
    // them again.
    restoreTerminalMode();
    disableForwardKey();
    disableBackwardKey();
}
