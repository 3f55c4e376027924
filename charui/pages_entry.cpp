// Entry pages of text and number fields, and the page of one text row.
#include <string>

#include "charui/charui.h"
#include "charui/layout.h"
#include "charui/pages.h"
#include "charui/screen.h"
#include "charui/visible.h"
#include "model/nodes.h"
#include "runtime/nls.h"
#include "runtime/terminal_text.h"

namespace {

// The field's page: its prompt at the bottom holds the description and the
// value (written by the prompt).
void showEntryPage()
{
    clearItemMap();
    drawHeader("", false);
    skipToHalfScreen();
    drawPageBottom(shownPageNode());
}

}  // namespace

void showStringPage(StringNode*)
{
    showEntryPage();
}

void showNumberPage(NumberNode*)
{
    showEntryPage();
}

void drawTextPageRow(TextRow* row)
{
    row->label = NLSResolve(row->label, 1);
    if (row->value != nullptr)
        row->value = NLSResolve(row->value, 1);
    std::string label = visibleText(row->label);
    TextRowLayout layout = textRowLayout(label, row->value ? visibleText(row->value).c_str() : "",
                                         int(TerminalCells(label)), false, screenWidth());
    printRow(0, layout.first.c_str(), layout.second.c_str());
}

void showTextPage(TextRow* row)
{
    if (row == nullptr)
        return;
    clearItemMap();
    drawHeader("", false);
    skipToHalfScreen();
    drawTextPageRow(row);
    fillToBottom();
    drawPageBottom(shownPageNode());
}
