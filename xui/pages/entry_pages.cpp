// The pages of one node: a selection list as a table of choice buttons, a
// STRING or NUMBER item as a prompt with its text field, a text row as one
// fixed text.
#include <cstdint>
#include <string>

#include <Xm/Form.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include "model/nodes.h"
#include "runtime/nls.h"
#include "runtime/privilege.h"
#include "xui/pages/field_rules.h"
#include "xui/pages/pages.h"
#include "xui/pages/text_fields.h"
#include "xui/printer/menu_build.h"
#include "xui/printer/menu_dispatch.h"
#include "xui/shell/labels.h"
#include "xui/shell/main_window.h"
#include "xui/shell/resource_args.h"
#include "xui/shell/widgets.h"

namespace {

// Replaces the pointer in place with NLSResolve's result for it; a null text stays null, so
// callers need not check first.
void resolve(char** text)
{
    if (*text != nullptr)
        *text = NLSResolve(*text, 1);
}

// Carries a small integer, such as a row index or the MENU_FORWARD action, in an XtPointer slot as
// userData and callback client data expect.
XtPointer as_data(intptr_t value)
{
    return reinterpret_cast<XtPointer>(value);
}

// One column of the choice table: a form whose rows are fractions of it.
Widget build_choice_column(Widget area, int rows)
{
    ResourceArgs args;
    // The fraction base is the row count, so row i spans positions i to i+1; with 4 items each row
    // is a quarter of the column. A list of zero items gets a base of 1.
    args.add(XmNshadowThickness, 0)
        .add(XmNhorizontalSpacing, 0)
        .add(XmNverticalSpacing, 2)
        .add(XmNfractionBase, rows > 0 ? rows : 1);
    // XmCreateForm leaves the column unmanaged; build_menu_page manages it only after all its
    // buttons exist.
    return XmCreateForm(area, const_cast<char*>(""), args.data(), args.size());
}

// A button of row i in a column: choosing it selects item i and goes on.
void build_choice_button(Widget column, ListNode* list, int i, const char* label, bool text,
                         bool sensitive)
{
    ResourceArgs args;
    // Top and bottom positions match the column's fraction base, and userData keeps the item index
    // i for the selection callback.
    args.add(XmNsensitive, sensitive ? True : False)
        .add(XmNleftAttachment, XmATTACH_FORM)
        .add(XmNrightAttachment, XmATTACH_FORM)
        .add(XmNtopAttachment, XmATTACH_POSITION)
        .add(XmNtopPosition, i)
        .add(XmNbottomAttachment, XmATTACH_POSITION)
        .add(XmNbottomPosition, i + 1)
        .add(XmNuserData, as_data(i));
    // The label and description columns are flat and left-aligned; the first column's blank button
    // keeps its shadow as the visible button.
    if (text)
        args.add(XmNshadowThickness, 0).add(XmNalignment, XmALIGNMENT_BEGINNING);
    Widget button = create_push_button(column, "", label, args.data(), args.size(),
                                       select_list_item, list);
    // Added after the button is created, so on activation Xt runs it after any activate callback
    // that create_push_button installed, moving the menu forward once the item is chosen.
    XtAddCallback(button, XmNactivateCallback, menuDispatch, as_data(MENU_FORWARD));
}

// The prompt of an entry page: the text at the form's top left.
Widget build_prompt(const char* text)
{
    ResourceArgs args;
    args.add(XmNleftAttachment, XmATTACH_FORM)
        .add(XmNtopAttachment, XmATTACH_FORM)
        .add(XmNtopOffset, 5 * get_message_window_baseline());
    // The offset of five message-window baselines is the same one field_place uses, so the prompt
    // and its field share a top line.
    return createLabel(get_work_area(), text, 0, XmALIGNMENT_BEGINNING, args.data(), args.size());
}

// Where an entry page's field goes: right of its prompt.
ResourceArgs field_place(Widget prompt)
{
    ResourceArgs args;
    args.add(XmNleftAttachment, XmATTACH_WIDGET)
        .add(XmNleftWidget, prompt)
        .add(XmNtopAttachment, XmATTACH_FORM)
        .add(XmNtopOffset, 5 * get_message_window_baseline())
        .add(XmNleftOffset, 5 * get_letter_width());
    return args;
}

}  // namespace

// Each item gives three buttons at the same row index in three columns (blank, label,
// description), so pressing any of them selects the same item.
void build_menu_page(ListNode* list, int)
{
    if (list == nullptr)
        return;
    forget_page_fields();
    resolve(&list->description);
    set_title_text(list->description);
    ResourceArgs areaArgs;
    areaArgs.add(XmNorientation, XmHORIZONTAL).add(XmNpacking, XmPACK_TIGHT);
    Widget area = create_work_area(false, areaArgs.data(), areaArgs.size());
    Widget columns[3];
    for (Widget& column : columns)
        column = build_choice_column(area, list->no_of_items);
    bool privileged = IsPrivileged() != 0;
    for (int i = 0; list->items != nullptr && i < list->no_of_items; i++) {
        ListItem& item = list->items[i];
        // Positions follow i, not a count of shown items, so an item without a label leaves its
        // row blank. For example, if item 2 has no label, row 2 stays empty.
        if (item.label == nullptr)
            continue;
        item.label = NLSResolve(item.label, 1);
        resolve(&item.description);
        // An item without printer_code can be chosen only when IsPrivileged reports a privileged
        // user.
        bool sensitive = item.printer_code != nullptr || privileged;
        build_choice_button(columns[0], list, i, " ", false, sensitive);
        build_choice_button(columns[1], list, i, item.label, true, sensitive);
        build_choice_button(columns[2], list, i, item.description, true, sensitive);
    }
    for (Widget column : columns)
        XtManageChild(column);
    XtManageChild(area);
}

void build_string_page(StringNode* node, int)
{
    if (node == nullptr)
        return;
    forget_page_fields();
    resolve(&node->title);
    resolve(&node->description);
    set_title_text(node->title);
    create_work_area(true, nullptr, 0);
    Widget prompt = build_prompt(node->description);
    ResourceArgs args = field_place(prompt);
    // The string page limits its field to the node's max_length and passes the StringNode in the
    // string slot, with null for the number slot.
    create_text_field(get_work_area(), "", false, 1, node->max_length, node, nullptr, args.data(),
                      args.size());
    XtManageChild(get_work_area());
}

void build_number_page(NumberNode* node, int)
{
    if (node == nullptr)
        return;
    forget_page_fields();
    resolve(&node->title);
    resolve(&node->description);
    set_title_text(node->title);
    create_work_area(true, nullptr, 0);
    std::string text = number_prompt(node->description, node->minimum, node->maximum);
    Widget prompt = build_prompt(text.c_str());
    ResourceArgs args = field_place(prompt);
    // The number page passes the NumberNode in the last node slot and 0 as the length.
    create_text_field(get_work_area(), "", false, 1, 0, nullptr, node, args.data(), args.size());
    XtManageChild(get_work_area());
}

void build_text_row_page(TextRow* row, int append)
{
    if (row == nullptr)
        return;
    resolve(&row->label);
    resolve(&row->value);
    // With append set and a page already built, the row becomes one more line on that page instead
    // of a new page.
    if (append && get_work_area() != nullptr) {
        Widget line = create_row_form(get_work_area(), nullptr);
        append_text_row_line(row);
        ResourceArgs args;
        args.add(XmNtopAttachment, XmATTACH_FORM)
            .add(XmNbottomAttachment, XmATTACH_FORM)
            .add(XmNleftAttachment, XmATTACH_FORM);
        // The label shows get_page_text() as it stands after append_text_row_line(row); the page
        // text is then cleared.
        createLabel(line, get_page_text(), 0, XmALIGNMENT_BEGINNING, args.data(), args.size());
        set_page_text(nullptr);
        return;
    }
    forget_page_fields();
    create_work_area(true, nullptr, 0);
    std::string text = row->label != nullptr ? row->label : "";
    // The label and value are joined by five blanks: "Status" and "Ready" give "Status     Ready".
    // Without a value, the label stands alone.
    if (row->value != nullptr)
        text += std::string("     ") + row->value;
    ResourceArgs args;
    args.add(XmNtopAttachment, XmATTACH_FORM)
        .add(XmNbottomAttachment, XmATTACH_FORM)
        .add(XmNleftAttachment, XmATTACH_FORM)
        .add(XmNtopOffset, 5 * get_letter_height());
    createLabel(get_work_area(), text.c_str(), 0, XmALIGNMENT_BEGINNING, args.data(), args.size());
    // The title is set to a single blank.
    set_title_text(" ");
    set_page_text(nullptr);
    XtManageChild(get_work_area());
}
