// Menu pages and selection-list pages: the numbering of their items, their
// rows and the check of a menu's form fields before it is drawn.
#include <string>

#include "charui/charui.h"
#include "charui/layout.h"
#include "charui/pages.h"
#include "charui/paging.h"
#include "charui/screen.h"
#include "charui/visible.h"
#include "engine/navigation.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "runtime/command_table.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/privilege.h"

namespace {

std::string text(const char* s)
{
    return visibleText(s);
}

// TEXT_ROW items and other kinds get no number and use none up.
bool numberedKind(int kind)
{
    return kind == MENU || kind == SCLIST || kind == DYNLIST || kind == STRING ||
           kind == NUMBER || kind == FUNCTION_ITEM;
}

const char* selectedLabel(const ListNode* list)
{
    // An empty label stands in for a missing item array or a current index outside 0 to
    // no_of_items - 1.
    if (list->items == nullptr || list->current < 0 || list->current >= list->no_of_items)
        return "";
    const char* label = list->items[list->current].label;
    return label ? label : "";
}

bool hasLabel(const ListItem& item)
{
    // Unlabelled list items are drawn as blank lines and are never numbered.
    return item.label != nullptr && item.label[0] != '\0';
}

void drawTextRow(const TextRow* row, int c, bool textOnly)
{
    // A null value gives the Centred form; Plain and Row are chosen only when a value exists.
    TextRowLayout layout = textRowLayout(text(row->label), row->value ? text(row->value).c_str()
                                                                       : nullptr,
                                         c, textOnly, screenWidth());
    switch (layout.form) {
    case TextRowForm::Centred:
        printLine(layout.first.c_str(), LINE_CENTRED);
        break;
    case TextRowForm::Plain: {
        std::string line = layout.first;
        // The Plain form implies row->value is not null, so this index is always reached with a
        // value.
        if (row->value[0] != '\0')
            line += "  " + layout.second;
        printLine(line.c_str(), LINE_PLAIN);
        newLine();
        break;
    }
    case TextRowForm::Row:
        printRow(0, layout.first.c_str(), layout.second.c_str());
        break;
    }
}

void drawMenuItem(MenuNode* menu, int i, int c)
{
    NodePtr& item = menu->items[i];
    // Unnumbered items get 0, which rowText draws as a blank number column.
    int number = itemMap().numberOf(i);
    int width = screenWidth();
    switch (item.kind) {
    case MENU:
        printRow(number, static_cast<MenuNode*>(item.data)->label, " ");
        break;
    case SCLIST:
    case DYNLIST: {
        auto* list = static_cast<ListNode*>(item.data);
        RowColumns row = listRowColumns(text(list->label), text(selectedLabel(list)), c, width);
        printRow(number, row.first.c_str(), row.second.c_str());
        break;
    }
    case STRING: {
        auto* field = static_cast<StringNode*>(item.data);
        RowColumns row = stringRowColumns(text(field->title), text(field->current), c, width);
        printRow(number, row.first.c_str(), row.second.c_str());
        break;
    }
    case NUMBER: {
        auto* field = static_cast<NumberNode*>(item.data);
        RowColumns row = numberRowColumns(text(field->title), text(field->value_text), c, width);
        printRow(number, row.first.c_str(), row.second.c_str());
        break;
    }
    case TEXT_ROW:
        drawTextRow(static_cast<TextRow*>(item.data), c, allItemsAreText());
        break;
    case FUNCTION_ITEM:
        printRow(number, static_cast<FunctionItem*>(item.data)->label, " ");
        break;
    default:
        break;
    }
}

// The text and current value of a form field, for its check.
std::string fieldText(const NodePtr& item)
{
    // Reached only for STRING or NUMBER items that have data.
    const char* value = item.kind == STRING ? static_cast<StringNode*>(item.data)->current
                                            : static_cast<NumberNode*>(item.data)->value_text;
    return value ? value : "";
}

}  // namespace

bool checkFormFields(MenuNode* menu)
{
    // The first failing field stops the check; later fields are not looked at.
    for (int i = 0; menu->items != nullptr && i < menu->no_of_items; ++i) {
        NodePtr* item = &menu->items[i];
        if ((item->kind != STRING && item->kind != NUMBER) || item->data == nullptr)
            continue;
        std::string value = fieldText(*item);
        if (checkEnteredValue(item, item->kind, value.c_str()) &&
            runNodeValidator(item, item->kind))
            continue;
        // With status 1 the field is queued on the pending list and marked for a recheck;
        // otherwise the engine goes back. Both paths leave the status at 1.
        if (GetNodeStatus() == 1) {
            pushPending(item);
            SetNodeStatus(1);
            setFieldRecheck(1);
        } else {
            goBack();
            SetNodeStatus(1);
        }
        return false;
    }
    return true;
}

void drawMenuRows(MenuNode* menu)
{
    int c = labelColumnWidth();
    drawWindowRows(menu->items ? menu->no_of_items : 0,
                   [menu, c](int i) { drawMenuItem(menu, i, c); });
}

void showMenuPage(MenuNode* menu)
{
    if (menu == nullptr)
        return;
    // The map and columns are set up before the check, because a failing check returns before
    // anything is drawn.
    newItemMap(menu->no_of_items);
    measureMenuColumns(menu);
    if (!checkFormFields(menu))
        return;
    resetPageWindow();
    menu->label = NLSResolve(menu->label, 1);
    drawHeader(menu->label, false);
    disableNumberedItemKey();

    int counter = 1;
    bool numbered = false;
    bool forward = false;
    for (int i = 0; menu->items != nullptr && i < menu->no_of_items; ++i) {
        int kind = menu->items[i].kind;
        if (!numberedKind(kind) || menu->items[i].data == nullptr)
            continue;
        // Numbers count only numbered kinds that have data. Example: items TEXT_ROW, STRING,
        // FUNCTION_ITEM get no number, 1 and 2, and the STRING item sets forward.
        itemMap().setNumber(i, counter++);
        numbered = true;
        forward = forward || kind != FUNCTION_ITEM;
    }
    if (numbered)
        enableNumberedItemKey();
    // Only a page with some numbered item other than a function item offers Apply, Done or Accept.
    if (forward) {
        const CommandEntry* command = FindCommand(operation());
        if (command != nullptr && command->apply_forms)
            ShowApplyAction();
        else if (copiedPathActive() && !hasPending())
            ShowDoneAction();
        else
            ShowAcceptAction();
    }
    drawMenuRows(menu);
    PageWindow& window = pageWindow();
    // The size is taken after the rows, since drawWindowRows sets window.end.
    window.size = window.end - window.start;
    drawPageBottom(shownPageNode());
}

void drawListRows(ListNode* list)
{
    int c = valueColumnWidth();
    int width = screenWidth();
    drawWindowRows(list->items ? list->no_of_items : 0, [list, c, width](int i) {
        const ListItem& item = list->items[i];
        if (!hasLabel(item)) {
            newLine();
            return;
        }
        RowColumns row = listRowColumns(text(item.label), text(item.description), c, width);
        printRow(itemMap().numberOf(i), row.first.c_str(), row.second.c_str());
    });
}

void showListPage(ListNode* list)
{
    if (list == nullptr)
        return;
    newItemMap(list->no_of_items);
    measureListColumns(list);
    resetPageWindow();
    list->description = NLSResolve(list->description, 1);
    drawHeader(list->description, false);
    int counter = 1;
    bool privileged = IsPrivileged();
    for (int i = 0; list->items != nullptr && i < list->no_of_items; ++i) {
        ListItem& item = list->items[i];
        if (!hasLabel(item))
            continue;
        // Every labelled item uses up a number, but the number is stored only for items with a
        // printer code or for a privileged user. Example: three labelled items, the middle one
        // without a printer code, and an unprivileged user give 1 and 3, with the middle item left
        // unnumbered.
        int number = counter++;
        if (item.printer_code != nullptr || privileged)
            itemMap().setNumber(i, number);
    }
    drawListRows(list);
    // Numbered item is enabled here even when no item received a number.
    enableNumberedItemKey();
    PageWindow& window = pageWindow();
    window.size = window.end - window.start;
    drawPageBottom(shownPageNode());
}
