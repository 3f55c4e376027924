// What every character page shares: the node a page belongs to, the
// placeholder and the open help screen, the page bottom and the redraw of
// a page from its window.
#include "charui/pages.h"

#include <cstdio>
#include <string>

#include "charui/charui.h"
#include "charui/keys.h"
#include "charui/layout.h"
#include "charui/paging.h"
#include "charui/printer_screen.h"
#include "charui/screen.h"
#include "engine/navigation.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "runtime/nls.h"

namespace {

// Non-null exactly while a help screen is open; shownPageNode tests it before the engine's current
// node.
StringVector* helpLinesOnScreen = nullptr;

// One shared node: shownPageNode overwrites its kind, and the new kind stays until it is set
// again.
NodePtr placeholder{const_cast<char*>(""), EMPTY_NODE, nullptr};

void writeLegend()
{
    // Layout begins at the current cursor column, so the legend continues the line the paging or
    // separator line left.
    std::vector<std::string> lines =
        legendLines(legendEntries(actionMask()), cursorColumn(), screenWidth());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            newLine();
        writeText(lines[i], false);
    }
    // The closing newLine puts the prompt on a line of its own.
    newLine();
}

void writePrompt(NodePtr* node)
{
    // The resolved description is stored back into the field, so later prompts reuse it.
    if (node != nullptr && node->kind == STRING && node->data != nullptr) {
        auto* field = static_cast<StringNode*>(node->data);
        field->description = NLSResolve(field->description, 1);
        newLine();
        writeText(std::string(field->description ? field->description : "") + ": ", true);
        return;
    }
    if (node != nullptr && node->kind == NUMBER && node->data != nullptr) {
        auto* field = static_cast<NumberNode*>(node->data);
        field->description = NLSResolve(field->description, 1);
        char range[64];
        // For minimum 1 and maximum 10 this gives a prompt such as "Name (1 - 10): ".
        std::snprintf(range, sizeof range, " (%d - %d)", field->minimum, field->maximum);
        newLine();
        writeText(std::string(field->description ? field->description : "") + range + ": ",
                  true);
        return;
    }
    char* choice = NLSFormat(msg::GENChoice);
    writeText(choice ? choice : "", true);
    NLSFree(choice);
}

bool isField(const NodePtr* node)
{
    return node != nullptr && (node->kind == STRING || node->kind == NUMBER);
}

// The header and body of the page of the node, from the window.
void drawPageBody(NodePtr* node)
{
    // Menus and lists measure their columns before the header; TEXT_LINES takes its rows from the
    // open help screen, not from node data; any other kind draws nothing.
    switch (node->kind) {
    case MENU: {
        auto* menu = static_cast<MenuNode*>(node->data);
        measureMenuColumns(menu);
        drawHeader(menu->label, false);
        drawMenuRows(menu);
        break;
    }
    case SCLIST:
    case DYNLIST: {
        auto* list = static_cast<ListNode*>(node->data);
        measureListColumns(list);
        drawHeader(list->description, false);
        drawListRows(list);
        break;
    }
    case TEXT_LINES:
        drawHeader("", true);
        drawHelpRows(openHelpLines());
        break;
    case STRING:
    case NUMBER:
        drawHeader("", false);
        // A field page keeps only the header here; drawPageBottom then writes its prompt.
        skipToHalfScreen();
        break;
    case MESSAGE:
        drawHeader("", false);
        skipToHalfScreen();
        drawMessageText(static_cast<MessageNode*>(node->data));
        break;
    case TEXT_ROW:
        drawHeader("", false);
        skipToHalfScreen();
        drawTextPageRow(static_cast<TextRow*>(node->data));
        fillToBottom();
        break;
    default:
        break;
    }
}

}  // namespace

NodePtr* placeholderNode()
{
    return &placeholder;
}

StringVector* openHelpLines()
{
    return helpLinesOnScreen;
}

void setOpenHelpLines(StringVector* lines)
{
    helpLinesOnScreen = lines;
}

NodePtr* shownPageNode()
{
    if (helpLinesOnScreen != nullptr) {
        placeholder.kind = TEXT_LINES;
        return &placeholder;
    }
    NodePtr* node = currentNode();
    return node != nullptr ? node : &placeholder;
}

void drawWindowRows(int count, const std::function<void(int)>& drawItem)
{
    PageWindow& window = pageWindow();
    bool endSet = window.end != 0;
    // An end of 0 means not yet found. Example: start 0, count 30 and room for 18 rows gives end
    // 18; a later redraw stops at 18 even when more rows would fit.
    for (int i = window.start; i < count && !(endSet && i >= window.end); ++i) {
        if (!rowFits()) {
            // Rows stop above the bottom area; a redraw on a smaller screen
            // is cut there too.
            if (!endSet)
                window.end = i;
            // Marked as set so that the end found here, or the one kept from before, is not
            // replaced by count below.
            endSet = true;
            break;
        }
        drawItem(i);
    }
    if (!endSet)
        window.end = count;
    fillToBottom();
}

void clearItemMap()
{
    newItemMap(0);
    resetPageWindow();
    disableNumberedItemKey();
}

void drawPageBottom(NodePtr* node)
{
    // Both paging keys are turned off first and turned on again only when the paging line offers
    // them.
    disableForwardKey();
    disableBackwardKey();
    int width = screenWidth();
    if (node != nullptr && node->kind == MESSAGE) {
        newLine();
    } else if (pageWindow().size != itemMap().count()) {
        PagingLine line = pagingLine(pageWindow(), itemMap().count(),
                                     actionLabel(ACTION_BACKWARD), actionLetter(ACTION_BACKWARD),
                                     actionLabel(ACTION_FORWARD), actionLetter(ACTION_FORWARD),
                                     width);
        if (line.backward)
            enableBackwardKey();
        if (line.forward)
            enableForwardKey();
        writeText(line.text, false);
        newLine();
    } else if (!isField(node)) {
        writeText(std::string(size_t(width), '-'), false);
        newLine();
    }
    writeLegend();
    writePrompt(node);
}

void redrawCurrentPage(NodePtr* node, bool relayout)
{
    if (node == nullptr)
        return;
    // Printer list and panel screens keep their own layout, so a redraw is handed to them.
    if (node->kind == PANEL || node->kind == PRINTERS) {
        if (relayout)
            relayoutPrinterScreen();
        else
            redrawPrinterScreen();
        return;
    }
    if (node->data == nullptr && node->kind != TEXT_LINES)
        return;
    PageWindow& window = pageWindow();
    // Clearing the end makes drawWindowRows find it again for the current screen height.
    if (relayout && window.end != 0)
        window.end = 0;  // found anew for the screen's height
    // Every page body begins with its header, which clears the screen.
    drawPageBody(node);
    // The window size is taken anew from the new end, so that the paging line reflects the new
    // height.
    if (relayout && (node->kind == MENU || node->kind == SCLIST || node->kind == DYNLIST ||
                     node->kind == TEXT_LINES))
        window.size = window.end - window.start;
    drawPageBottom(node);
}
