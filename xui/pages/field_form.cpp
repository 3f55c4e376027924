// The field form of a MENU node: one row per item (a row label, then its
// value widgets lined up in one column), the page's forward action, the
// "..." rows of sub-menus and function items.
#include <cstdint>
#include <cstring>
#include <string>

#include <Xm/Label.h>
#include <Xm/Xm.h>

#include "engine/navigation.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "runtime/command_table.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/trace_file.h"
#include "xui/pages/field_rules.h"
#include "xui/pages/pages.h"
#include "xui/pages/text_fields.h"
#include "xui/printer/menu_build.h"
#include "xui/printer/menu_dispatch.h"
#include "xui/shell/dialogs.h"
#include "xui/shell/event_loop.h"
#include "xui/shell/labels.h"
#include "xui/shell/main_window.h"
#include "xui/shell/resource_args.h"
#include "xui/shell/widgets.h"

namespace {

// Pages of more items show the working dialog while they are built.
constexpr int kLargePage = 100;
const char kHiddenRow[] = "Print Server SNMP Traps";

unsigned char rowGuard = 0;
Widget anchor = nullptr;  // the column anchor of the form on view

void resolve(char** text)
{
    if (*text != nullptr)
        *text = NLSResolve(*text, 1);
}

// Top attachment to the last row, left attachment to widget (the anchor
// or the widget before) at offset.
ResourceArgs value_place(Widget left, int offset)
{
    ResourceArgs args;
    args.add(XmNtopAttachment, XmATTACH_WIDGET)
        .add(XmNtopWidget, get_last_row())
        .add(XmNleftAttachment, XmATTACH_WIDGET)
        .add(XmNleftWidget, left)
        .add(XmNleftOffset, offset);
    return args;
}

void build_row_label(const char* text)
{
    ResourceArgs args;
    args.add(XmNtopAttachment, XmATTACH_WIDGET)
        .add(XmNtopWidget, get_last_row())
        .add(XmNleftAttachment, XmATTACH_FORM);
    const char* shown = text != nullptr && std::strcmp(text, kHiddenRow) == 0 ? "      " : text;
    createLabel(get_work_area(), shown, 0, XmALIGNMENT_BEGINNING, args.data(), args.size());
}

// The widget's ancestor that is a direct child of the work area.
Widget row_of(Widget value)
{
    Widget area = get_work_area();
    while (value != nullptr && XtParent(value) != area)
        value = XtParent(value);
    return value;
}

void submenu_row_activated(Widget, XtPointer item, XtPointer)
{
    if (rowGuard || busyDepth() != 0)
        return;
    rowGuard = 1;
    pushPending(static_cast<NodePtr*>(item));
    menuDispatch(nullptr, reinterpret_cast<XtPointer>(intptr_t(MENU_FORWARD)), nullptr);
    rowGuard = 0;
}

// A blank label and the "..." button that opens the item.
Widget build_open_row(NodePtr* item)
{
    ResourceArgs blankArgs = value_place(anchor, 10);
    Widget blank =
        createLabel(get_work_area(), " ", 0, XmALIGNMENT_BEGINNING, blankArgs.data(), blankArgs.size());
    ResourceArgs args = value_place(blank, 5);
    // Every row's value is a tab group of its own, as the text fields' rows
    // are: Tab goes from row to row.
    args.add(XmNnavigationType, XmTAB_GROUP);
    return create_push_button(get_work_area(), "", "...", args.data(), args.size(),
                              submenu_row_activated, item);
}

Widget build_text_row(TextRow* row)
{
    resolve(&row->value);
    ResourceArgs blankArgs = value_place(anchor, 10);
    Widget blank =
        createLabel(get_work_area(), " ", 0, XmALIGNMENT_BEGINNING, blankArgs.data(), blankArgs.size());
    ResourceArgs args = value_place(blank, 2);
    Widget extra = createLabel(get_work_area(), row->value, 0, XmALIGNMENT_BEGINNING, args.data(),
                               args.size());
    set_page_text(nullptr);
    return extra;
}

// One row by the item's kind; its value widget, or null for no row. Sets
// *field when the row takes an answer (kinds 1, 3, 4, 5, 6).
Widget build_item_row(NodePtr* item, bool* field)
{
    if (item->data == nullptr)
        return nullptr;
    switch (item->kind) {
    case MENU: {
        auto* menu = static_cast<MenuNode*>(item->data);
        resolve(&menu->prompt);
        build_row_label(menu->prompt);
        *field = true;
        return build_open_row(item);
    }
    case FUNCTION_ITEM: {
        auto* function = static_cast<FunctionItem*>(item->data);
        if (function->label != nullptr && std::strcmp(function->label, kHiddenRow) == 0)
            return nullptr;
        resolve(&function->label);
        build_row_label(function->label);
        return build_open_row(item);
    }
    case SCLIST:
    case DYNLIST: {
        auto* list = static_cast<ListNode*>(item->data);
        resolve(&list->description);
        build_row_label(list->description);
        *field = true;
        ResourceArgs args = value_place(anchor, 10);
        Widget option = buildOptionMenu(get_work_area(), list, args.data(), args.size());
        XtVaSetValues(option, XmNnavigationType, XmTAB_GROUP, nullptr);  // see build_open_row
        return option;
    }
    case STRING: {
        auto* text = static_cast<StringNode*>(item->data);
        resolve(&text->description);
        build_row_label(text->description);
        *field = true;
        ResourceArgs args = value_place(anchor, 10);
        return create_text_field(get_work_area(), "", false, 1, 0, text, nullptr, args.data(),
                                 args.size());
    }
    case NUMBER: {
        auto* number = static_cast<NumberNode*>(item->data);
        resolve(&number->description);
        std::string row = number_prompt(number->description, number->minimum, number->maximum);
        build_row_label(row.c_str());
        *field = true;
        ResourceArgs args = value_place(anchor, 10);
        return create_text_field(get_work_area(), "", false, 1, 0, nullptr, number, args.data(),
                                 args.size());
    }
    case TEXT_ROW: {
        auto* row = static_cast<TextRow*>(item->data);
        resolve(&row->label);
        build_row_label(row->label);
        Widget value = build_text_row(row);
        // With "-debug": what the row shows, for the developer and the tests.
        TraceLine("form row %s: %s\n", row->label ? row->label : "",
                  row->value ? row->value : "");
        return value;
    }
    default:
        return nullptr;
    }
}

void show_forward_action()
{
    if (RunningCommand().apply_forms)
        ShowApplyAction();
    else if (copiedPathActive() && !hasPending())
        ShowDoneAction();
    else
        ShowAcceptAction();
}

Widget build_column_anchor()
{
    int column = labelColumnWidth() > descriptionColumnWidth() ? labelColumnWidth()
                                                                 : descriptionColumnWidth();
    ResourceArgs args;
    args.add(XmNtopAttachment, XmATTACH_FORM)
        .add(XmNleftAttachment, XmATTACH_FORM)
        .add(XmNwidth, (Dimension)(column * get_letter_width()))
        .add(XmNheight, (Dimension)1)
        .add(XmNrecomputeSize, False);
    Widget label = XmCreateLabel(get_work_area(), const_cast<char*>(""), args.data(), args.size());
    XtManageChild(label);
    return label;
}

}  // namespace

void build_field_form_page(MenuNode* menu, int)
{
    if (menu == nullptr)
        return;
    forget_page_fields();
    measureMenuColumns(menu);
    compute_page_geometry();
    resolve(&menu->label);
    set_title_text(menu->label);
    bool large = menu->no_of_items > kLargePage;
    // The working dialog is drawn before the rows are made and stays up
    // while they are; nothing waits for it.
    if (large) {
        TraceLine("form page of %d items: working dialog\n", menu->no_of_items);
        show_working_dialog();
    }
    create_work_area(true, nullptr, 0);
    anchor = build_column_anchor();
    set_last_row(anchor);
    bool fields = false;
    for (int i = 0; menu->items != nullptr && i < menu->no_of_items; i++) {
        if (Widget value = build_item_row(&menu->items[i], &fields))
            set_last_row(row_of(value));
        if (large)
            drainEvents();
    }
    if (fields)
        show_forward_action();
    if (large)
        close_working_dialog();
    XtManageChild(get_work_area());
}

void function_item_activated(Widget, XtPointer item, XtPointer)
{
    auto* node = static_cast<NodePtr*>(item);
    if (node == nullptr || node->kind != FUNCTION_ITEM || node->data == nullptr)
        return;
    // The engine runs a pending function item with its numbers in the order
    // (second, first, third) and then shows its current node.
    pushPending(node);
    doNext();
}
